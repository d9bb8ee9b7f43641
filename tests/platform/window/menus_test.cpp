// The menu bar from its template, item states, and the system menu with what is appended to it.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include "platform/window/qt/native_window.h"
#include "platform/window/qt/window_impl.h"
#include "tests/platform/window/window_fixture.h"

namespace camlark::test {
namespace {

class MenusTest : public WindowTest { };

using Items = std::vector<std::pair<std::u16string, UINT>>;

// MenuBarItems flattens the bar into pairs of label path and id. Submenus carry id 0, and nested
// labels are joined with '/'. Each Command reaches the dialog as WM_COMMAND and logs its id (101,
// 102, 100) in the order chosen. Exit does not end the dialog; only Escape does.
TEST_F(MenusTest, MenuBarFollowsTheTemplateAndItsChoicesArriveAsCommands) {
    ScriptedUser user;
    ProbeDialog dialog(MainDialog);
    Items items;
    user.Do([&] { items = platform::testing::MenuBarItems(dialog.m_hWnd); })
        .Command(OneCommand)
        .Command(TwoCommand)
        .Command(ExitCommand)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(items,
        (Items { { u"&File", 0 }, { u"&File/&Exit", ExitCommand }, { u"&Tools", 0 },
            { u"&Tools/&One", OneCommand }, { u"&Tools/&More", 0 },
            { u"&Tools/&More/&Two", TwoCommand } }));
    EXPECT_EQ(dialog.log,
        (std::vector<std::string> {
            "init", "command 101", "command 102", "command 100", "OnCancel" }));
}

// EnableMenuItem returns the state before the change: the first greying gives MF_ENABLED, the
// second MF_GRAYED. An id absent from the menu returns -1 as UINT. Choosing the greyed TwoCommand
// is refused: the user records a failure mentioning "greyed", and no command is logged.
TEST_F(MenusTest, EnableMenuItemReturnsThePreviousStateAndAGreyedItemCannotBeChosen) {
    ScriptedUser user;
    ProbeDialog dialog(MainDialog);
    std::vector<UINT> states;
    dialog.onInit = [&](ProbeDialog& self) {
        CMenu* menu = self.GetMenu();
        ASSERT_NE(menu, nullptr);
        states.push_back(menu->EnableMenuItem(TwoCommand, MF_BYCOMMAND | MF_GRAYED));
        states.push_back(menu->EnableMenuItem(TwoCommand, MF_BYCOMMAND | MF_GRAYED));
        states.push_back(menu->GetMenuState(TwoCommand, MF_BYCOMMAND));
        states.push_back(menu->EnableMenuItem(OneCommand, MF_BYCOMMAND | MF_ENABLED));
        states.push_back(menu->EnableMenuItem(4242, MF_BYCOMMAND | MF_ENABLED));
    };
    user.Command(TwoCommand).PressEscape();
    dialog.DoModal();
    EXPECT_EQ(states,
        (std::vector<UINT> {
            MF_ENABLED, MF_GRAYED, MF_GRAYED, MF_ENABLED, static_cast<UINT>(-1) }));
    ASSERT_EQ(user.failures().size(), 1u);
    EXPECT_NE(user.failures().front().find("greyed"), std::string::npos);
    EXPECT_EQ(dialog.log, (std::vector<std::string> { "init", "OnCancel" }));
    // A dialog whose template has no menu gets null from GetMenu.
    EXPECT_EQ(ProbeDialog(FormDialog).GetMenu(), nullptr);
}

// The separator and 0x10 item appended at init follow the standard items, and choosing 0x10
// arrives as a system command. Restore is greyed while the window is not minimized. Minimize and
// restore toggle IsIconic. The owned form's system menu holds only Close. GetSystemMenu(TRUE)
// reverts to the standard items and returns null.
TEST_F(MenusTest, SystemMenuHoldsTheItemsThatApplyAndWhatWasAppended) {
    ScriptedUser user;
    ProbeDialog dialog(MainDialog);
    Items withAbout;
    Items reverted;
    Items small;
    bool restoreWasGreyed = false;
    dialog.onInit = [](ProbeDialog& self) {
        CMenu* system = self.GetSystemMenu(FALSE);
        ASSERT_NE(system, nullptr);
        system->AppendMenu(MF_SEPARATOR);
        system->AppendMenu(MF_STRING, 0x10, u"&About Test...");
    };
    ProbeDialog form(FormDialog, &dialog);
    // Any command opens the form modally. The first SC_CLOSE ends the form, and the second ends
    // the dialog, whose log holds just one 61536.
    dialog.onCommand = [&](ProbeDialog&, UINT) { form.DoModal(); };
    user.Do([&] {
            withAbout = platform::testing::SystemMenuItems(dialog.m_hWnd);
            restoreWasGreyed
                = dialog.GetSystemMenu(FALSE)->GetMenuState(SC_RESTORE, MF_BYCOMMAND) == MF_GRAYED;
        })
        .SystemCommand(0x10)
        .SystemCommand(SC_MINIMIZE)
        .Do([&] { EXPECT_TRUE(dialog.IsIconic()); })
        .SystemCommand(SC_RESTORE)
        .Do([&] { EXPECT_FALSE(dialog.IsIconic()); })
        .Command(OneCommand)
        .Do([&] { small = platform::testing::SystemMenuItems(form.m_hWnd); })
        .SystemCommand(SC_CLOSE)
        .Do([&] {
            EXPECT_EQ(dialog.GetSystemMenu(TRUE), nullptr);
            reverted = platform::testing::SystemMenuItems(dialog.m_hWnd);
        })
        .SystemCommand(SC_CLOSE);
    EXPECT_EQ(RunModal(dialog, user), IDCANCEL);
    Items standard { { u"&Restore", SC_RESTORE }, { u"Mi&nimize", SC_MINIMIZE },
        { u"Ma&ximize", SC_MAXIMIZE }, { u"", 0 }, { u"&Close", SC_CLOSE } };
    Items appended = standard;
    appended.insert(appended.end(), { { u"", 0 }, { u"&About Test...", 0x10 } });
    EXPECT_EQ(withAbout, appended);
    EXPECT_EQ(reverted, standard);
    EXPECT_EQ(small, (Items { { u"&Close", SC_CLOSE } }));
    EXPECT_TRUE(restoreWasGreyed);
    EXPECT_EQ(dialog.log,
        (std::vector<std::string> { "init", "syscommand 16", "syscommand 61472", "syscommand 61728",
            "command 101", "syscommand 61536", "OnCancel" }));
}

// A context-menu event on the client widget should pop up the system menu. It is recognised as a
// visible child QMenu whose last action is "&Close", and is hidden again before Escape.
TEST_F(MenusTest, RightClickInTheWindowOpensTheSystemMenu) {
    ScriptedUser user;
    ProbeDialog dialog(MainDialog);
    bool opened = false;
    user.Do([&] {
            QWidget* client = platform::window::ClientWidgetOf(dialog.m_hWnd);
            // The event carries the same point in client and in global coordinates.
            QContextMenuEvent click(
                QContextMenuEvent::Mouse, QPoint(5, 5), client->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(client, &click);
            for (QMenu* menu : dialog.impl()->widget()->findChildren<QMenu*>()) {
                if (menu->isVisible() && !menu->actions().isEmpty()
                    && menu->actions().back()->text() == "&Close") {
                    opened = true;
                    menu->hide();
                }
            }
        })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(opened);
}

} // namespace
} // namespace camlark::test
