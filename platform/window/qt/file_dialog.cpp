#include "platform/window/file_dialog.h"

#include <QDir>
#include <QFileDialog>

#include "platform/window/qt/seam_hooks.h"
#include "platform/window/qt/window_impl.h"

namespace {

// The path buffer holds 260 characters with its terminator.
constexpr size_t LongestPath = 259;

std::optional<std::u16string> AskForPath(CWnd* parent, bool open, DWORD flags) {
    using namespace platform::window;
    QWidget* owner
        = parent != nullptr && parent->impl() != nullptr ? parent->impl()->widget() : nullptr;
    QFileDialog dialog(owner != nullptr ? owner->window() : nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (flags & OFN_OVERWRITEPROMPT) == 0);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return FromQString(QDir::toNativeSeparators(dialog.selectedFiles().front()));
}

} // namespace

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR, LPCTSTR, DWORD flags, LPCTSTR, CWnd* parent)
    : open_(openFileDialog), flags_(flags), parent_(parent) { }

INT_PTR CFileDialog::DoModal() {
    std::optional<std::u16string> chosen;
    if (platform::window::UserStandIn* standIn = platform::window::CurrentUserStandIn())
        chosen = standIn->AnswerSaveDialog(
            parent_ != nullptr ? parent_->m_hWnd : nullptr, open_ != FALSE, flags_);
    else
        chosen = AskForPath(parent_, open_ != FALSE, flags_);
    if (!chosen || chosen->empty() || chosen->size() > LongestPath)
        return IDCANCEL;
    path_ = CString(*chosen);
    return IDOK;
}
