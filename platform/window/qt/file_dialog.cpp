/*
 * Asks the user for a file path and checks it against the platform's limits. `DoModal` loops over
 * `Ask` until the user cancels or a path fits. `Ask` passes the question to the current
 * `UserStandIn` when there is one; otherwise it shows `LiteralSaveDialog` through `AskForPath`.
 * The chosen path goes through the caller's saved-path rule (`SavedPathOf`) twice. The dialog uses
 * it for the replace question, and `DoModal` uses it for the length check and the stored path.
 * `filterIndex_` is reset to 1 before each question and written back 1-based.
 */
#include "platform/window/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

#include "platform/com/utf8.h"
#include "platform/window/qt/dialog_window.h"
#include "platform/window/qt/seam_hooks.h"
#include "platform/window/qt/shown_text.h"
#include "platform/window/qt/window_impl.h"

namespace {

// Linux takes a path of at most 4095 bytes (4096 with the terminator), each name in it at most 255.
constexpr size_t kLongestPathBytes = 4095;
constexpr size_t kLongestNameBytes = 255;

// The limits count UTF-8 bytes, not UTF-16 units, so one non-ASCII character can take up to four
// of the 255.
bool FitsThePlatform(const std::u16string& path) {
    const std::string bytes = platform::PathToUtf8(path.c_str());
    if (bytes.size() > kLongestPathBytes)
        return false;
    size_t nameStart = 0;
    // With `<=` the last name is checked too. For "/a/bb" (5 bytes) the names checked are "" (0 to
    // 0), "a" (1 to 2) and "bb" (3 to 5); then `nameStart` becomes 6 and the loop ends.
    while (nameStart <= bytes.size()) {
        size_t nameEnd = bytes.find('/', nameStart);
        if (nameEnd == std::string::npos)
            nameEnd = bytes.size();
        if (nameEnd - nameStart > kLongestNameBytes)
            return false;
        nameStart = nameEnd + 1;
    }
    return true;
}

using SavedPathRule = std::function<std::u16string(const std::u16string& chosen)>;

// The toolkit's save dialog, taking the typed name exactly as typed: its own reading splits a name
// at quotes, as if it were a list of names. Its replace question is about the file the caller
// writes for that name.
class LiteralSaveDialog : public QFileDialog {
public:
    LiteralSaveDialog(QWidget* owner, DWORD flags, const std::vector<std::u16string>& filters,
        int* filterIndex, SavedPathRule savedPath)
        : QFileDialog(owner), flags_(flags), filterIndex_(filterIndex),
          savedPath_(std::move(savedPath)) {
        // The `accept` override and the lookup of "fileNameEdit" only take effect in the toolkit's
        // own widget dialog, not in a native one.
        setOption(QFileDialog::DontUseNativeDialog, true);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        for (const std::u16string& filter : filters)
            filters_ << platform::window::ShownText(filter);
        if (!filters_.isEmpty())
            setNameFilters(filters_);
    }

    const QString& chosen() const { return chosen_; }

protected:
    void accept() override {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // A missing edit reads as empty, which returns before `edit` is used below.
        const QString typed = edit != nullptr ? edit->text() : QString();
        const bool takesFolders = (flags_ & OFN_ALLOWFOLDER) != 0;
        if (typed.isEmpty()) {
            // Save inside a folder chooses that folder, where a folder is an answer.
            if (takesFolders)
                Choose(directory().absolutePath());
            return;
        }
        // A relative name is taken inside the folder the dialog shows.
        const QString path = QDir::isAbsolutePath(typed) ? typed : directory().filePath(typed);
        const QFileInfo info(path);
        // A typed folder, when folders are not answers, opens that folder and clears the name
        // instead of ending the dialog.
        if (info.isDir() && !takesFolders) {
            setDirectory(path);
            edit->clear();
            return;
        }
        if (!filters_.isEmpty())
            *filterIndex_ = static_cast<int>(filters_.indexOf(selectedNameFilter())) + 1;
        // The replace question is about the path the caller will write, which the saved-path rule
        // may change from the typed one.
        const QFileInfo written(platform::window::ToQString(
            savedPath_(platform::window::FromQString(QDir::toNativeSeparators(path)))));
        // An existing folder never raises the question; answering No keeps the dialog open.
        if (!written.isDir() && written.exists() && (flags_ & OFN_OVERWRITEPROMPT) != 0
            && !ConfirmsReplacing(written.fileName()))
            return;
        Choose(path);
    }

private:
    bool ConfirmsReplacing(const QString& name) {
        const QString question
            = name + QStringLiteral(" already exists.\nDo you want to replace it?");
        return QMessageBox::warning(this, windowTitle(), question,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    }

    void Choose(const QString& path) {
        chosen_ = path;
        // Calls `QDialog::accept` directly, so the file dialog's own handling of the typed name is
        // skipped.
        QDialog::accept();
    }

    DWORD flags_;
    QStringList filters_;
    int* filterIndex_;
    SavedPathRule savedPath_;
    QString chosen_;
};

std::optional<std::u16string> AskForPath(CWnd* parent, DWORD flags, const CString& title,
    const std::vector<std::u16string>& filters, int* filterIndex, const SavedPathRule& savedPath) {
    using namespace platform::window;
    QWidget* owner
        = parent != nullptr && parent->impl() != nullptr ? parent->impl()->widget() : nullptr;
    // The dialog sits over the owner's top-level window and is modal to it; with no owner it is
    // modal to the whole application.
    LiteralSaveDialog dialog(
        owner != nullptr ? owner->window() : nullptr, flags, filters, filterIndex, savedPath);
    dialog.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    if (!title.IsEmpty())
        dialog.setWindowTitle(ShownText(title.str()));
    ShowWhole(&dialog);
    // Closing the dialog, or accepting with nothing chosen, gives no path.
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
        return std::nullopt;
    return FromQString(QDir::toNativeSeparators(dialog.chosen()));
}

} // namespace

CFileDialog::CFileDialog(
    BOOL openFileDialog, LPCTSTR, LPCTSTR, DWORD flags, LPCTSTR filter, CWnd* parent)
    : open_(openFileDialog), flags_(flags), parent_(parent) {
    // "Text (*.txt)|*.txt|All (*.*)|*.*||" gives the labels "Text (*.txt)" and "All (*.*)".
    // Parsing stops at an empty label or a label with no second bar after it, and the patterns are
    // dropped.
    std::u16string rest = filter != nullptr ? filter : u"";
    for (;;) {
        const size_t labelEnd = rest.find(u'|');
        const size_t patternEnd
            = labelEnd == std::u16string::npos ? labelEnd : rest.find(u'|', labelEnd + 1);
        if (labelEnd == 0 || patternEnd == std::u16string::npos)
            break;
        filterLabels_.push_back(rest.substr(0, labelEnd));
        rest.erase(0, patternEnd + 1);
    }
}

std::u16string CFileDialog::SavedPathOf(const std::u16string& chosen) const {
    // With no rule set, the chosen path is the saved one.
    return savedPath_ ? savedPath_(CString(chosen)).str() : chosen;
}

std::optional<std::u16string> CFileDialog::Ask() {
    filterIndex_ = 1;
    const SavedPathRule savedPath
        = [this](const std::u16string& chosen) { return SavedPathOf(chosen); };
    if (platform::window::UserStandIn* standIn = platform::window::CurrentUserStandIn())
        return standIn->AnswerSaveDialog(parent_ != nullptr ? parent_->m_hWnd : nullptr,
            open_ != FALSE, flags_, title_.str(), filterLabels_, &filterIndex_, savedPath);
    return AskForPath(parent_, flags_, title_, filterLabels_, &filterIndex_, savedPath);
}

INT_PTR CFileDialog::DoModal() {
    // A path too long for the platform shows a warning and asks again; only a cancel or a fitting
    // path ends the loop.
    for (;;) {
        std::optional<std::u16string> chosen = Ask();
        if (!chosen || chosen->empty())
            return IDCANCEL;
        const std::u16string saved = SavedPathOf(*chosen);
        if (FitsThePlatform(saved)) {
            path_ = CString(saved);
            return IDOK;
        }
        MessageBox(parent_ != nullptr ? parent_->m_hWnd : nullptr, kPathTooLongText, u"Save As",
            MB_OK | MB_ICONEXCLAMATION);
    }
}
