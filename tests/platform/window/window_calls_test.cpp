// Window calls: size and placement, caption and icons, painting, sizes as WM_SIZE, and timers.
#include <climits>

#include <QWidget>

#include "platform/window/qt/native_window.h"
#include "platform/window/qt/window_impl.h"
#include "platform/window/resources.h"
#include "tests/platform/window/window_fixture.h"

namespace camlark::test {
namespace {

using platform::testing::WindowFacts;

// Takes the WindowTest set-up: headless application, no faults, fresh default-processing counts.
class WindowCallsTest : public WindowTest { };

// For both templates, the client rectangle and the client widget must equal the template size
// turned into pixels, and only the Main dialog's client widget is pushed down by a menu bar.
TEST_F(WindowCallsTest, ClientAreaHasTheTemplateSizeBelowTheMenuBar) {
    for (UINT id : { MainDialog, FormDialog }) {
        ScriptedUser user;
        ProbeDialog dialog(id);
        RECT client {};
        QRect clientWidget;
        WindowFacts facts;
        user.Do([&] {
                dialog.GetClientRect(&client);
                clientWidget = platform::window::ClientWidgetOf(dialog.m_hWnd)->geometry();
                facts = platform::testing::GetWindowFacts(dialog.m_hWnd);
            })
            .PressEscape();
        RunModal(dialog, user);
        int width = 0;
        int height = 0;
        const auto* dialogTemplate = platform::window::FindDialog(id);
        platform::testing::DialogUnitsToPixels(
            id, dialogTemplate->cx, dialogTemplate->cy, &width, &height);
        EXPECT_GT(width, dialogTemplate->cx); // the desktop font is wider than 4 pixels a character
        EXPECT_EQ(client.right, width);
        EXPECT_EQ(client.bottom, height);
        EXPECT_EQ(clientWidget.size(), QSize(width, height));
        EXPECT_EQ(clientWidget.top() > 0, id == MainDialog); // the menu bar sits above
        EXPECT_EQ(facts.caption, id == MainDialog ? u"Main" : u"Form");
        EXPECT_TRUE(facts.visible);
    }
}

// The move goes through a step, and the facts are read in a later step after the wait, so "after"
// sees where the window ended up.
TEST_F(WindowCallsTest, SetWindowPosMovesToTheCornerWithTheOuterSizeAndStaysOnTop) {
    ScriptedUser user;
    ProbeDialog dialog(MainDialog);
    WindowFacts before;
    WindowFacts after;
    user.Do([&] {
            before = platform::testing::GetWindowFacts(dialog.m_hWnd);
            EXPECT_TRUE(dialog.SetWindowPos(&CWnd::wndTopMost, 0, 0, 320, 260, SWP_SHOWWINDOW));
        })
        .Wait(50)
        .Do([&] { after = platform::testing::GetWindowFacts(dialog.m_hWnd); })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_FALSE(before.topmost);
    EXPECT_TRUE(after.topmost);
    EXPECT_TRUE(after.visible);
    EXPECT_EQ(after.x, 0);
    EXPECT_EQ(after.y, 0);
    EXPECT_EQ(after.width, 320);
    EXPECT_EQ(after.height, 260);
    // The outer size holds the frame's margins (offscreen draws a frame) and the menu bar.
    EXPECT_LE(after.clientWidth, 320);
    // The height left for the client is more than 10 pixels below the outer 260, taken by the
    // frame and the menu bar.
    EXPECT_LT(after.clientHeight, 260 - 10);
}

// The step clears the size record and the default-processing count, so only the resize, maximise,
// minimise and restore steps count.
TEST_F(WindowCallsTest, CaptionIconAndSizeMessages) {
    ScriptedUser user;
    ProbeDialog dialog(MainDialog);
    CWinApp app;
    HICON icon = app.LoadIcon(TestIcon);
    ASSERT_NE(icon, nullptr);
    // A second load of the same id returns the same handle, and an unknown id gives null.
    EXPECT_EQ(app.LoadIcon(TestIcon), icon); // loaded once
    EXPECT_EQ(app.LoadIcon(999), nullptr);
    std::vector<HICON> previous;
    WindowFacts facts;
    user.Do([&] {
            dialog.SetWindowText(u"Renamed");
            previous.push_back(dialog.SetIcon(icon, TRUE));
            previous.push_back(dialog.SetIcon(icon, TRUE));
            dialog.sizes.clear();
            platform::testing::ResetTimesDefaultProcessed();
        })
        .Resize(400, 300)
        .Maximise()
        .Minimise()
        .Restore()
        .Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); })
        .PressEscape();
    RunModal(dialog, user);
    // SetIcon returns the previous icon: none the first time, then the one just set.
    EXPECT_EQ(previous, (std::vector<HICON> { nullptr, icon }));
    EXPECT_EQ(facts.caption, u"Renamed");
    EXPECT_TRUE(facts.hasIcon);
    ASSERT_FALSE(dialog.sizes.empty());
    // Type 0 is a restore-type size; "0 400x" followed by, say, "276" parses at offset 6 as the
    // client height.
    EXPECT_EQ(dialog.sizes.front().substr(0, 6), "0 400x");
    EXPECT_LT(std::stoi(dialog.sizes.front().substr(6)), 300); // less the menu bar
    auto has = [&](const std::string& prefix) {
        for (const std::string& size : dialog.sizes) {
            if (size.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    };
    // Types follow the recorded size codes: 2 for maximised, 1 for minimised, the latter with a
    // 0x0 client.
    EXPECT_TRUE(has("2 ")); // maximised
    EXPECT_TRUE(has("1 0x0")); // minimised
    EXPECT_EQ(dialog.sizes.back().substr(0, 2), "0 ");
    // OnSize passes every size on to CDialog, so the count of default WM_SIZE processing equals
    // the sizes recorded.
    EXPECT_EQ(
        platform::testing::TimesDefaultProcessed(WM_SIZE), static_cast<int>(dialog.sizes.size()));
}

// A paint context made inside a step, not during a paint event, must still draw; iconX of -1
// before shows that no icon had been drawn yet.
TEST_F(WindowCallsTest, PaintingOutsideAPaintEventIsSafeAndRecordsTheIcon) {
    ScriptedUser user;
    ProbeDialog dialog(MainDialog);
    CWinApp app;
    HICON icon = app.LoadIcon(TestIcon);
    WindowFacts before;
    WindowFacts after;
    LRESULT erased = 0;
    user.Do([&] {
            before = platform::testing::GetWindowFacts(dialog.m_hWnd);
            CPaintDC dc(&dialog);
            erased
                = dialog.SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()));
            EXPECT_TRUE(dc.DrawIcon(12, 34, icon));
            // A null icon is refused.
            EXPECT_FALSE(dc.DrawIcon(1, 1, nullptr));
            after = platform::testing::GetWindowFacts(dialog.m_hWnd);
        })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(before.iconX, -1);
    EXPECT_EQ(erased, 1);
    EXPECT_EQ(after.iconX, 12);
    EXPECT_EQ(after.iconY, 34);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    // Made after RunModal, when the window is gone, the context still accepts a draw.
    CPaintDC noWindow(&dialog); // the window is gone: still a valid off-screen context
    EXPECT_TRUE(noWindow.DrawIcon(0, 0, icon));
}

// Counts its paint messages and draws the icon at (3, 4), so the facts show that a paint reached
// the handler.
class PaintingDialog : public CDialog {
public:
    PaintingDialog(HICON icon) : CDialog(FormDialog), icon_(icon) { }
    void OnPaint() {
        ++paints;
        CPaintDC dc(this);
        dc.DrawIcon(3, 4, icon_);
    }
    int paints = 0;

private:
    HICON icon_;
    DECLARE_MESSAGE_MAP()
};

// Routes WM_PAINT to OnPaint.
BEGIN_MESSAGE_MAP(PaintingDialog, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(WindowCallsTest, PaintEventsOfTheClientAreaArriveAsPaintMessages) {
    CWinApp app;
    PaintingDialog dialog(app.LoadIcon(TestIcon));
    ScriptedUser user;
    WindowFacts facts;
    // The client area paints once it is exposed, which the offscreen platform may do later.
    user.Do([&] {
            // Zeroes the count before asking the client widget to repaint, so only paints from
            // here on count.
            dialog.paints = 0;
            platform::window::ClientWidgetOf(dialog.m_hWnd)->update();
        })
        .WaitUntil([&] { return dialog.paints > 0; }, 5000)
        .Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_GE(dialog.paints, 1);
    EXPECT_EQ(facts.iconX, 3);
    EXPECT_EQ(facts.iconY, 4);
}

// Periods below 10 are raised to 10, and periods above INT_MAX are held at INT_MAX, so 0xFFFFFFFF
// does not turn into a negative int.
TEST_F(WindowCallsTest, TimersHaveATenMillisecondFloorAndCanBeMadeToFail) {
    ScriptedUser user;
    ProbeDialog dialog(FormDialog);
    struct Case {
        UINT requested;
        int period;
    };
    std::vector<Case> cases { { 0, 10 }, { 9, 10 }, { 10, 10 }, { 500, 500 },
        { 0x7FFFFFFFu, INT_MAX }, { 0xFFFFFFFFu, INT_MAX } };
    user.Do([&] {
            for (const Case& c : cases) {
                // Setting id 3 again replaces its period and returns the id each time; only the
                // last, INT_MAX, stays.
                EXPECT_EQ(dialog.SetTimer(3, c.requested, nullptr), 3u);
                EXPECT_EQ(dialog.impl()->TimerPeriod(3), c.period) << c.requested;
            }
            EXPECT_EQ(dialog.SetTimer(1, 10, nullptr), 1u);
        })
        .WaitUntil([&] { return dialog.ticks.size() >= 2; }, 10000)
        .Do([&] {
            EXPECT_TRUE(dialog.KillTimer(1));
            // A second kill finds nothing, and a period of -1 means the id has no timer.
            EXPECT_FALSE(dialog.KillTimer(1));
            EXPECT_EQ(dialog.impl()->TimerPeriod(1), -1);
            dialog.ticks.clear();
            // The injected fault makes SetTimer return 0 and leaves no timer for id 2.
            platform::testing::InjectFault("SetTimer", E_FAIL);
            EXPECT_EQ(dialog.SetTimer(2, 10, nullptr), 0u);
            EXPECT_EQ(dialog.impl()->TimerPeriod(2), -1);
        })
        .Wait(60)
        .PressEscape();
    RunModal(dialog, user);
    for (UINT_PTR id : dialog.ticks)
        EXPECT_EQ(id, 3u); // timer 3 runs at INT_MAX: nothing else ticked after the kill
    EXPECT_TRUE(dialog.ticks.empty());
    // Faults are cleared first, so the 0 below comes from the destroyed window and not from an
    // injected fault.
    platform::testing::ClearFaults();
    EXPECT_EQ(dialog.SetTimer(1, 10, nullptr), 0u); // no window
}

// The application name must be the same through the global call and through a fresh application
// object.
TEST_F(WindowCallsTest, ApplicationNameIsCamlarkForTests) {
    EXPECT_EQ(std::u16string(AfxGetAppName()), u"Camlark");
    CWinApp app;
    EXPECT_EQ(std::u16string(app.m_pszAppName), u"Camlark");
}

} // namespace
} // namespace camlark::test
