// Without a scripted user the real toolkit dialogs open: a message box with the caption, text,
// buttons and icon asked for, and the widget-based save dialog. A timer plays the user.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/window/file_dialog.h"
#include "platform/window/qt/window_impl.h"
#include "tests/platform/window/window_fixture.h"

namespace window_test {
namespace {

class RealDialogsTest : public WindowTest { };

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
        EXPECT_EQ(MessageBox(nullptr, u"Line one \nline two", u"Camlark", c.type), c.result);
        EXPECT_EQ(caption, "Camlark");
        EXPECT_EQ(text, "Line one \nline two");
        EXPECT_EQ(icon, c.icon);
    }
}

TEST_F(RealDialogsTest, SaveDialogIsTheToolkitsOwnWidgetAndRefusesOverlongPaths) {
    struct Case {
        std::string name;
        INT_PTR result;
    };
    for (const Case& c : { Case { "camlark_chosen.avi", IDOK },
             Case { std::string(251, 'n') + ".avi", IDCANCEL } }) {
        std::string path = testing::TempDir() + c.name;
        bool saveMode = false;
        bool confirmsOverwrite = false;
        AnswerWhenWaiting<QFileDialog>([&](QFileDialog* dialog) {
            saveMode = dialog->acceptMode() == QFileDialog::AcceptSave
                && dialog->testOption(QFileDialog::DontUseNativeDialog);
            confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            // Typed into the name field as a user does: selectFile leaves the field as it is once
            // the field has the focus, which it may have by now.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (name == nullptr) {
                ADD_FAILURE() << "the save dialog has no file name field";
                dialog->reject();
                return;
            }
            name->setText(QString::fromStdString(path));
            static_cast<QDialog*>(dialog)->accept(); // as the Save button does
        });
        CFileDialog chooser(FALSE);
        EXPECT_EQ(chooser.DoModal(), c.result);
        EXPECT_TRUE(saveMode);
        EXPECT_TRUE(confirmsOverwrite);
        if (c.result == IDOK) {
            EXPECT_EQ(chooser.GetPathName().ToUtf8(), path);
        }
    }
}

} // namespace
} // namespace window_test
