// Message and command tables: the most derived table first, then its bases, then the application
// for commands; whatever no table handles gets default processing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/scripted_user.h"
#include "platform/window/app.h"
#include "platform/window/dialog.h"

namespace {

// Log of handler calls shared by all the classes here; SetUp clears it before each test.
std::vector<std::string> calls;

class BaseWindow : public CWnd {
public:
    void OnShared() { calls.push_back("base shared"); }
    void OnBaseOnly() { calls.push_back("base only"); }
    void OnTimer(UINT_PTR id) { calls.push_back("base timer " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWindow, CWnd)
ON_COMMAND(10, OnShared)
ON_COMMAND(11, OnBaseOnly)
ON_WM_TIMER()
END_MESSAGE_MAP()

class DerivedWindow : public BaseWindow {
public:
    void OnShared() { calls.push_back("derived shared"); }
    void OnSharedAgain() { calls.push_back("derived second entry"); }
    // Reads iDelta from the up-down notification and sets the result to 5, which SendMessage
    // returns.
    void OnDelta(NMHDR* header, LRESULT* result) {
        calls.push_back("delta " + std::to_string(reinterpret_cast<NMUPDOWN*>(header)->iDelta));
        *result = 5;
    }
    // Only system command 0x10 stops here; any other id is passed to Default, which the counter
    // tallies.
    void OnSysCommand(UINT id, LPARAM) {
        calls.push_back("syscommand " + std::to_string(id));
        if (id == 0x10)
            return;
        Default();
    }
    DECLARE_MESSAGE_MAP()
};

// Command 10 has two entries here: only the first, OnShared, runs. The derived OnShared also hides
// the base's handler for 10. Only notifications from control 21 match.
BEGIN_MESSAGE_MAP(DerivedWindow, BaseWindow)
ON_COMMAND(10, OnShared)
ON_COMMAND(10, OnSharedAgain)
ON_NOTIFY(UDN_DELTAPOS, 21, OnDelta)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

class TestApp : public CWinApp {
public:
    void OnAppCommand() { calls.push_back("app"); }
    void OnWindowCommandToo() { calls.push_back("app shadowed"); }
    DECLARE_MESSAGE_MAP()
};

// Command 11 also has an entry in the base window's table, which is searched first, so
// OnWindowCommandToo does not run in these tests. ID_HELP reaches OnHelp, which adds nothing to
// calls and is not counted as default processing.
BEGIN_MESSAGE_MAP(TestApp, CWinApp)
ON_COMMAND(12, OnAppCommand)
ON_COMMAND(11, OnWindowCommandToo)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        platform::testing::ResetTimesDefaultProcessed();
    }
    // app_ is the application that receives commands no window table handles.
    TestApp app_;
    DerivedWindow window_;
};

TEST_F(MessageMapTest, CommandsGoToTheMostDerivedFirstEntryThenBasesThenTheApplication) {
    // 10 goes to the derived first entry, 11 to the base, 12 and ID_HELP to the application, and
    // none reaches default processing.
    window_.SendMessage(WM_COMMAND, 10);
    window_.SendMessage(WM_COMMAND, 11);
    window_.SendMessage(WM_COMMAND, 12);
    window_.SendMessage(WM_COMMAND, ID_HELP);
    EXPECT_EQ(calls, (std::vector<std::string> { "derived shared", "base only", "app" }));
    EXPECT_EQ(platform::testing::TimesDefaultProcessed(WM_COMMAND), 0);

    window_.SendMessage(WM_COMMAND, 13); // nobody's
    EXPECT_EQ(platform::testing::TimesDefaultProcessed(WM_COMMAND), 1);
}

// A WM_COMMAND from a control counts as a command only with BN_CLICKED. List-box codes get default
// processing, even for id 10.
TEST_F(MessageMapTest, ControlNotificationsOtherThanClicksAreNotCommands) {
    auto control = static_cast<LPARAM>(0x1234);
    window_.SendMessage(WM_COMMAND, MAKEWPARAM(10, LBN_DBLCLK), control);
    window_.SendMessage(WM_COMMAND, MAKEWPARAM(10, LBN_SELCHANGE), control);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(platform::testing::TimesDefaultProcessed(WM_COMMAND), 2);
    window_.SendMessage(WM_COMMAND, MAKEWPARAM(10, BN_CLICKED), control);
    EXPECT_EQ(calls, (std::vector<std::string> { "derived shared" }));
}

TEST_F(MessageMapTest, NotificationsMatchByCodeAndControlAndReturnTheHandlersResult) {
    // The fields are the header (no sender, control 21, UDN_DELTAPOS), then iPos 0 and iDelta -1.
    // Control 22 has no entry, so its message returns 0 and is counted once as default.
    NMUPDOWN change { { nullptr, 21, UDN_DELTAPOS }, 0, -1 };
    EXPECT_EQ(window_.SendMessage(WM_NOTIFY, 21, reinterpret_cast<LPARAM>(&change)), 5);
    NMUPDOWN otherControl { { nullptr, 22, UDN_DELTAPOS }, 0, 1 };
    EXPECT_EQ(window_.SendMessage(WM_NOTIFY, 22, reinterpret_cast<LPARAM>(&otherControl)), 0);
    EXPECT_EQ(calls, (std::vector<std::string> { "delta -1" }));
    EXPECT_EQ(platform::testing::TimesDefaultProcessed(WM_NOTIFY), 1);
}

// WM_TIMER reaches the base handler through the derived table. SC_MOVE, logged as 61456, is passed
// on while 0x10 is not. WM_PAINT has no entry. ResetTimesDefaultProcessed clears every count.
TEST_F(MessageMapTest, PlainMessagesReachBaseHandlersAndDefaultIsCountedPerMessage) {
    window_.SendMessage(WM_TIMER, 7);
    window_.SendMessage(WM_SYSCOMMAND, 0x10);
    window_.SendMessage(WM_SYSCOMMAND, SC_MOVE);
    window_.SendMessage(WM_PAINT);
    EXPECT_EQ(
        calls, (std::vector<std::string> { "base timer 7", "syscommand 16", "syscommand 61456" }));
    EXPECT_EQ(platform::testing::TimesDefaultProcessed(WM_SYSCOMMAND), 1); // only the one passed on
    EXPECT_EQ(platform::testing::TimesDefaultProcessed(WM_PAINT), 1);
    EXPECT_EQ(platform::testing::TimesDefaultProcessed(WM_TIMER), 0);
    platform::testing::ResetTimesDefaultProcessed();
    EXPECT_EQ(platform::testing::TimesDefaultProcessed(WM_PAINT), 0);
}

TEST_F(MessageMapTest, WithoutAnApplicationUnhandledCommandsGetDefaultProcessing) {
    {
        // After newer is destroyed, AfxGetApp is null rather than app_. Command 12 therefore
        // reaches "app" only once, through newer, and the second send gets default processing.
        TestApp newer; // the newest application object wins while it lives
        window_.SendMessage(WM_COMMAND, 12);
        EXPECT_EQ(AfxGetApp(), &newer);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    window_.SendMessage(WM_COMMAND, 12);
    EXPECT_EQ(calls, (std::vector<std::string> { "app" }));
    EXPECT_EQ(platform::testing::TimesDefaultProcessed(WM_COMMAND), 1);
}

} // namespace
