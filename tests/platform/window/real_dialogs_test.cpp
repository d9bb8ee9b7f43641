// Without a scripted user the real toolkit dialogs open: a message box with the caption, text,
// buttons and icon asked for, and the widget-based save dialog. A timer plays the user.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "platform/window/file_dialog.h"
#include "platform/window/qt/window_impl.h"
#include "tests/platform/window/window_fixture.h"

namespace camlark::test {
namespace {

class RealDialogsTest : public WindowTest { };

// The callback receives the QMessageBox that MessageBox opens, records what it shows, and clicks a
// button. Only MB_ICONEXCLAMATION sets an icon (Warning). Icon starts as Critical so that a
// callback that never ran fails the check.
TEST_F(RealDialogsTest, MessageBoxShowsWhatWasAskedAndReturnsTheButtonPressed) {
    struct Case {
        UINT type;
        QMessageBox::StandardButton press;
        int result;
        QMessageBox::Icon icon;
    };
    for (const Case& c : { Case { MB_OK, QMessageBox::Ok, IDOK, QMessageBox::NoIcon },
             Case { MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL, QMessageBox::NoIcon },
             Case { MB_YESNO | MB_ICONEXCLAMATION, QMessageBox::No, IDNO, QMessageBox::Warning },
             Case { MB_YESNO, QMessageBox::Yes, IDYES, QMessageBox::NoIcon } }) {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::Critical;
        AnswerWhenWaiting<QMessageBox>([&](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->button(c.press)->click();
        });
        // The text, including the blank before the line break, is expected in the box unchanged.
        EXPECT_EQ(MessageBox(nullptr, u"Line one \nline two", u"Camlark", c.type), c.result);
        EXPECT_EQ(caption, "Camlark");
        EXPECT_EQ(text, "Line one \nline two");
        EXPECT_EQ(icon, c.icon);
    }
}

// The button of `box` that shows `label`, or null.
QAbstractButton* ButtonShowing(QMessageBox* box, const QString& label) {
    // Compares the whole label text, so a label with a mnemonic ampersand matches only if the
    // ampersand is included.
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

// AskQuestion's three labels map to IDYES, IDNO and IDCANCEL. Save is the default button, and
// Escape presses Cancel, so pressing Escape also yields IDCANCEL.
TEST_F(RealDialogsTest, AQuestionShowsItsButtonsWithTheFirstTheDefaultAndEscapeTheLast) {
    struct Case {
        QString press; // the button's label; empty for Escape
        int result;
    };
    for (const Case& c :
        { Case { QStringLiteral("Save"), IDYES }, Case { QStringLiteral("Discard"), IDNO },
            Case { QStringLiteral("Cancel"), IDCANCEL }, Case { QString(), IDCANCEL } }) {
        int buttons = 0;
        bool saveIsDefault = false;
        bool escapeIsCancel = false;
        bool found = false;
        AnswerWhenWaiting<QMessageBox>([&](QMessageBox* box) {
            buttons = static_cast<int>(box->buttons().size());
            QAbstractButton* save = ButtonShowing(box, QStringLiteral("Save"));
            saveIsDefault = save != nullptr && box->defaultButton() == save;
            escapeIsCancel = box->escapeButton() == ButtonShowing(box, QStringLiteral("Cancel"));
            // An empty label selects the escape button. If the named button is missing, found
            // stays false and the escape button is clicked so the dialog still ends.
            QAbstractButton* pressed
                = c.press.isEmpty() ? box->escapeButton() : ButtonShowing(box, c.press);
            found = pressed != nullptr && ButtonShowing(box, QStringLiteral("Discard")) != nullptr;
            (pressed != nullptr ? pressed : box->escapeButton())->click();
        });
        EXPECT_EQ(AskQuestion(nullptr, u"Save it?", u"Camlark", u"Save", u"Discard", u"Cancel"),
            c.result);
        EXPECT_EQ(buttons, 3);
        EXPECT_TRUE(found);
        EXPECT_TRUE(saveIsDefault);
        EXPECT_TRUE(escapeIsCancel);
    }
}

// Types `text` into the save dialog's name box and presses Save.
void TypeAndSave(QFileDialog* dialog, const QString& text) {
    // Finds the name box by object name inside the widget-based dialog, whose use the next test
    // checks.
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(text);
    static_cast<QDialog*>(dialog)->accept();
}

TEST_F(RealDialogsTest, SaveDialogIsTheToolkitsOwnWidgetAndConfirmsOverwriting) {
    const std::string path = testing::TempDir() + "camlark_chosen.avi";
    bool saveMode = false;
    bool confirmsOverwrite = false;
    // Checks that FALSE asks for a save dialog that is widget-based and confirms overwriting, then
    // types the full path into it.
    AnswerWhenWaiting<QFileDialog>([&](QFileDialog* dialog) {
        saveMode = dialog->acceptMode() == QFileDialog::AcceptSave
            && dialog->testOption(QFileDialog::DontUseNativeDialog);
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        // Typed into the name field as a user does: selectFile leaves the field as it is once the
        // field has the focus, which it may have by now.
        TypeAndSave(dialog, QString::fromStdString(path));
    });
    CFileDialog chooser(FALSE);
    EXPECT_EQ(chooser.DoModal(), IDOK);
    EXPECT_TRUE(saveMode);
    EXPECT_TRUE(confirmsOverwrite);
    EXPECT_EQ(chooser.GetPathName().ToUtf8(), path);
}

// The deep path gains 201 characters per folder until it passes 4095. The flat name is 252 'n'
// plus ".avi", 256 characters. For each path, accepting it brings up the kPathTooLongText box.
// After OK, a second dialog takes the short path, which DoModal returns.
TEST_F(RealDialogsTest, SaveDialogTellsAnOverlongPathAndAsksAgain) {
    std::string deep = testing::TempDir();
    while (deep.size() <= 4095)
        deep += std::string(200, 'd') + "/";
    const std::string shortPath = testing::TempDir() + "camlark_short.avi";
    for (const std::string& overlong :
        { testing::TempDir() + std::string(252, 'n') + ".avi", deep + "f.avi" }) {
        QString told;
        AnswerWhenWaiting<QFileDialog>([&](QFileDialog* first) {
            // The inner answers are set up before the outer dialog is accepted, so they are ready
            // for the message box and then the second dialog.
            AnswerWhenWaiting<QMessageBox>([&](QMessageBox* box) {
                told = box->text();
                AnswerWhenWaiting<QFileDialog>([&](QFileDialog* second) {
                    TypeAndSave(second, QString::fromStdString(shortPath));
                });
                box->button(QMessageBox::Ok)->click();
            });
            TypeAndSave(first, QString::fromStdString(overlong));
        });
        CFileDialog chooser(FALSE);
        EXPECT_EQ(chooser.DoModal(), IDOK);
        EXPECT_EQ(chooser.GetPathName().ToUtf8(), shortPath);
        EXPECT_EQ(told, platform::window::ToQString(kPathTooLongText));
    }
}

// SetSavedPath turns the typed "out" into "out.avi", which exists. With OFN_OVERWRITEPROMPT, the
// question names out.avi, and Yes accepts that transformed path.
TEST_F(RealDialogsTest, SaveDialogAsksAboutReplacingTheFileTheCallerWrites) {
    const std::filesystem::path folder = testing::TempDir() + "camlark_written";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "out.avi") << "old";
    QString asked;
    AnswerWhenWaiting<QFileDialog>([&](QFileDialog* dialog) {
        AnswerWhenWaiting<QMessageBox>([&](QMessageBox* box) {
            asked = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        dialog->setDirectory(QString::fromStdString(folder.string()));
        TypeAndSave(dialog, QStringLiteral("out"));
    });
    CFileDialog chooser(FALSE, nullptr, nullptr, OFN_OVERWRITEPROMPT);
    chooser.SetSavedPath([](const CString& chosen) { return CString(chosen.str() + u".avi"); });
    EXPECT_EQ(chooser.DoModal(), IDOK);
    EXPECT_EQ(asked, QStringLiteral("out.avi already exists.\nDo you want to replace it?"));
    EXPECT_EQ(chooser.GetPathName().ToUtf8(), (folder / "out.avi").string());
    std::filesystem::remove_all(folder);
}

// Typed names are kept literally, including quotes, leading and trailing blanks, and a dash. A
// folder is accepted only with OFN_ALLOWFOLDER, where an empty name chooses the folder shown.
// Without that flag, typing "sub" leaves the dialog open on that folder.
TEST_F(RealDialogsTest, SaveDialogTakesTheTypedNameLiterallyAndAFolderWhereAllowed) {
    const std::filesystem::path folder = testing::TempDir() + "camlark_literal";
    std::filesystem::create_directories(folder / "sub");
    struct Case {
        const char* typed;
        DWORD flags;
        INT_PTR result;
        std::filesystem::path chosen; // or, when the dialog stays open, the folder it shows
    } cases[] = {
        { "quo'te\"d", OFN_OVERWRITEPROMPT, IDOK, folder / "quo'te\"d" },
        { " -lead ", OFN_OVERWRITEPROMPT, IDOK, folder / " -lead " },
        { "sub", OFN_OVERWRITEPROMPT | OFN_ALLOWFOLDER, IDOK, folder / "sub" },
        { "", OFN_OVERWRITEPROMPT | OFN_ALLOWFOLDER, IDOK, folder },
        { "sub", OFN_OVERWRITEPROMPT, IDCANCEL, folder / "sub" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed '") + c.typed + "'");
        QString shownFolder;
        AnswerWhenWaiting<QFileDialog>([&](QFileDialog* dialog) {
            dialog->setDirectory(QString::fromStdString(folder.string()));
            TypeAndSave(dialog, QString::fromUtf8(c.typed));
            // If the dialog is still visible after accepting, the name was not taken. The test
            // records the folder shown, and reject makes DoModal return IDCANCEL.
            if (dialog->isVisible()) {
                shownFolder = dialog->directory().absolutePath();
                static_cast<QDialog*>(dialog)->reject();
            }
        });
        CFileDialog chooser(FALSE, nullptr, nullptr, c.flags);
        ASSERT_EQ(chooser.DoModal(), c.result);
        if (c.result == IDOK)
            EXPECT_EQ(chooser.GetPathName().ToUtf8(), c.chosen.string());
        else
            EXPECT_EQ(shownFolder.toStdString(), c.chosen.string());
    }
    // Removes the folders created for the cases.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace camlark::test
