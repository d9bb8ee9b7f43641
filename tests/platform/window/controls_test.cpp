// The controls of a template: the list box's messages, the up-down control's deltas, texts of
// statics and edits, and the icon control.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "platform/window/qt/window_impl.h"
#include "tests/platform/window/window_fixture.h"

namespace camlark::test {
namespace {

// A fixture of its own only groups these tests; it adds nothing to WindowTest.
class ControlsTest : public WindowTest { };

LRESULT Add(CWnd* list, const char16_t* text) {
    // LB_ADDSTRING returns the index the string landed at, with the text passed as a pointer in
    // LPARAM.
    return list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

TEST_F(ControlsTest, ListBoxKeepsInsertionOrderAndAnswersItsMessages) {
    ScriptedUser user;
    ProbeDialog dialog(ListDialog);
    user.Do([&] {
            CWnd* list = dialog.GetDlgItem(List);
            ASSERT_NE(list, nullptr);
            // Indices follow insertion, and a duplicate "Rear" is added again rather than merged,
            // so the list is not sorted.
            EXPECT_EQ(Add(list, u"Rear"), 0);
            EXPECT_EQ(Add(list, u"Front"), 1);
            EXPECT_EQ(Add(list, u"Rear"), 2);
            EXPECT_EQ(Add(list, u"Another"), 3);
            EXPECT_EQ(list->SendMessage(LB_GETCOUNT), 4);
            // A new list has no selection.
            EXPECT_EQ(list->SendMessage(LB_GETCURSEL), LB_ERR);
            EXPECT_EQ(list->SendMessage(LB_SETCURSEL, 2), 2);
            EXPECT_EQ(list->SendMessage(LB_GETCURSEL), 2);
            EXPECT_EQ(platform::testing::ListBoxSelection(dialog.m_hWnd, List), 2);
            TCHAR text[16] = {};
            // LB_GETTEXT copies the text and returns its length without the terminator: 5 for
            // "Front".
            EXPECT_EQ(list->SendMessage(LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)), 5);
            EXPECT_EQ(std::u16string(text), u"Front");
            EXPECT_EQ(list->SendMessage(LB_GETTEXT, 9, reinterpret_cast<LPARAM>(text)), LB_ERR);
            // Deleting returns the count left: 3. Index 3 is then past the end.
            EXPECT_EQ(list->SendMessage(LB_DELETESTRING, 0), 3);
            EXPECT_EQ(list->SendMessage(LB_DELETESTRING, 3), LB_ERR);
            // A selection of -1 clears it and still returns LB_ERR, after which the list again
            // reports no selection.
            EXPECT_EQ(list->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(-1)), LB_ERR);
            EXPECT_EQ(list->SendMessage(LB_GETCURSEL), LB_ERR);
        })
        .PressEscape();
    RunModal(dialog, user);
    // Escape only cancels, so the dialog logs its init and OnCancel and nothing else.
    EXPECT_TRUE(dialog.log == (std::vector<std::string> { "init", "OnCancel" }));
}

TEST_F(ControlsTest, ListBoxNotificationsReachTheDialogAndADoubleClickChoosesNothing) {
    ScriptedUser user;
    ProbeDialog dialog(ListDialog);
    std::vector<std::u16string> items;
    int selected = -2;
    int notifications = 0;
    dialog.onInit = [](ProbeDialog& self) {
        // "b" is added before "a", and the items read back in that order.
        Add(self.GetDlgItem(List), u"b");
        Add(self.GetDlgItem(List), u"a");
    };
    // Zeroes the count of messages that reached default processing, so only the clicks below are
    // counted.
    user.Do([] { platform::testing::ResetTimesDefaultProcessed(); })
        .SelectListItem(ListDialog, List, 1)
        .DoubleClickListItem(ListDialog, List, 0)
        .Do([&] {
            items = platform::testing::ListBoxItems(dialog.m_hWnd, List);
            selected = platform::testing::ListBoxSelection(dialog.m_hWnd, List);
            // Counts the WM_COMMAND notifications the dialog left to default processing.
            notifications = platform::testing::TimesDefaultProcessed(WM_COMMAND);
            // A double click on an item neither closes the dialog nor picks a button.
            EXPECT_EQ(ScriptedUser::ActiveWindow(), &dialog); // still open
        })
        .PressEscape();
    EXPECT_EQ(RunModal(dialog, user), IDCANCEL);
    EXPECT_EQ(items, (std::vector<std::u16string> { u"b", u"a" }));
    EXPECT_EQ(selected, 0);
    // A selection change for each of the two selections, and the double click: none handled.
    EXPECT_EQ(notifications, 3);
}

TEST_F(ControlsTest, UpDownSendsMinusOneForUpAndPlusOneForDownByButtonAndKey) {
    ScriptedUser user;
    ProbeDialog dialog(FormDialog);
    // The key is sent straight to the focused up-down widget, as a key press from the user would
    // arrive.
    auto key = [&](int which) {
        QWidget* upDown = dialog.GetDlgItem(UpDown)->impl()->widget();
        upDown->setFocus();
        QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
        QApplication::sendEvent(upDown, &press);
    };
    user.SpinUp(FormDialog, UpDown)
        .SpinDown(FormDialog, UpDown)
        .SpinUp(FormDialog, UpDown)
        .Do([&] { key(Qt::Key_Up); })
        .Do([&] { key(Qt::Key_Down); })
        .PressEscape();
    RunModal(dialog, user);
    // Up gives -1 and down +1 both by button and by key: up, down, up, key up, key down yield -1,
    // 1, -1, -1, 1.
    EXPECT_EQ(dialog.deltas, (std::vector<int> { -1, 1, -1, -1, 1 }));
}

TEST_F(ControlsTest, StaticsEditsAndTheIconShowTheirTemplateAndSetTexts) {
    ScriptedUser user;
    ProbeDialog form(FormDialog);
    std::vector<std::u16string> texts;
    user.Do([&] {
            texts.push_back(form.GetDlgItemText(PrefixStatic).str());
            texts.push_back(form.GetDlgItemText(NoPrefixStatic).str());
            // TRUE prints the value as signed: -5.
            form.SetDlgItemInt(FirstEdit, static_cast<UINT>(-5), TRUE);
            texts.push_back(form.GetDlgItemText(FirstEdit).str());
            // FALSE prints it as unsigned: 2^32 - 5 = 4294967291.
            form.SetDlgItemInt(FirstEdit, static_cast<UINT>(-5), FALSE);
            texts.push_back(form.GetDlgItemText(FirstEdit).str());
            form.SetDlgItemText(SecondEdit, u"typed");
            texts.push_back(form.GetDlgItemText(SecondEdit).str());
            // An id no control has yields nullptr.
            EXPECT_EQ(form.GetDlgItem(12345), nullptr);
        })
        .PressEscape();
    RunModal(form, user);
    EXPECT_EQ(
        texts, (std::vector<std::u16string> { u"Value:", u"A&B", u"-5", u"4294967291", u"typed" }));

    ScriptedUser about;
    ProbeDialog icon(IconDialog);
    bool hasPixmap = false;
    about
        .Do([&] {
            auto* label = qobject_cast<QLabel*>(icon.GetDlgItem(IconControl)->impl()->widget());
            // The icon control is a label that holds a pixmap.
            hasPixmap = label != nullptr && !label->pixmap().isNull();
        })
        .PressEnter();
    // Enter closes the dialog with IDOK.
    EXPECT_EQ(RunModal(icon, about), IDOK);
    EXPECT_TRUE(hasPixmap);
}

} // namespace
} // namespace camlark::test
