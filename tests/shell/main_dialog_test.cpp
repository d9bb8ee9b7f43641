// The main dialog's menu, system menu, About box, sizing, painting and the two ways it ends.
#include "platform/com/com.h"
#include "resources/resource.h"
#include "shell/icon_position.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

using platform::testing::WindowFacts;

class MainDialogTest : public CamlarkTest { };

TEST_F(MainDialogTest, OpensWithRecordingAndIntervalIdleAndEveryOtherCommandAvailable) {
    ScriptedUser user;
    CCaptureDialog dialog;
    user.Do([&] {
            EXPECT_EQ(MenuState(dialog, ID_CAPTURE_START), MF_ENABLED);
            EXPECT_EQ(MenuState(dialog, ID_CAPTURE_STOP), MF_GRAYED);
            EXPECT_EQ(MenuState(dialog, ID_INTERVAL_START), MF_ENABLED);
            EXPECT_EQ(MenuState(dialog, ID_INTERVAL_STOP), MF_GRAYED);
            for (UINT id : { ID_FILE_EXIT, ID_CAPTURE_SNAPSHOT, ID_INTERVAL_SET, ID_DEVICE_SELECT,
                     ID_DEVICE_PROPERTIES, ID_HELP_ABOUT })
                EXPECT_EQ(MenuState(dialog, id), MF_ENABLED) << id;
            auto items = platform::testing::MenuBarItems(dialog.m_hWnd);
            std::vector<std::u16string> names;
            for (auto& item : items)
                names.push_back(item.first);
            EXPECT_EQ(names,
                (std::vector<std::u16string> { u"&File", u"&File/&Exit", u"&Capture",
                    u"&Capture/&Start", u"&Capture/Sto&p", u"&Capture/Snapsho&t",
                    u"&Capture/&Interval", u"&Capture/&Interval/&Start",
                    u"&Capture/&Interval/S&top", u"&Capture/&Interval/Set &Interval", u"&Device",
                    u"&Device/&Select Capture Device", u"&Device/&Properties", u"&Help",
                    u"&Help/&About Camlark" }));
        })
        .PressEscape();
    RunModal(dialog, user);
}

TEST_F(MainDialogTest, WithoutCameraKeepsTheTemplateSizeAndCaption) {
    ScriptedUser user;
    CCaptureDialog dialog;
    WindowFacts facts;
    user.Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); }).PressEscape();
    RunModal(dialog, user);
    int width = 0;
    int height = 0;
    platform::testing::DialogUnitsToPixels(IDD_CAPTURE_DIALOG, 444, 329, &width, &height);
    EXPECT_EQ(facts.clientWidth, width);
    EXPECT_EQ(facts.clientHeight, height);
    EXPECT_EQ(facts.caption, u"Camlark");
    EXPECT_TRUE(facts.hasIcon);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(dialog.m_deviceNames.GetSize(), 0);
}

TEST_F(MainDialogTest, AboutBoxOpensFromTheHelpMenuAndFromTheSystemMenu) {
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<UINT> templatesSeen;
    auto recordActive = [&] {
        auto* active = dynamic_cast<CDialog*>(ScriptedUser::ActiveWindow());
        templatesSeen.push_back(active ? active->GetTemplateId() : 0);
    };
    user.Command(ID_HELP_ABOUT).Do(recordActive).PressEnter();
    user.SystemCommand(IDM_ABOUTBOX).Do(recordActive).PressEscape();
    user.Do(recordActive).PressEscape();
    EXPECT_EQ(RunModal(dialog, user), IDCANCEL);
    EXPECT_EQ(
        templatesSeen, (std::vector<UINT> { IDD_ABOUTBOX, IDD_ABOUTBOX, IDD_CAPTURE_DIALOG }));
}

TEST_F(MainDialogTest, SystemMenuCarriesAboutOnlyWhenItsStringLoads) {
    for (bool stringLoads : { true, false }) {
        SCOPED_TRACE(stringLoads ? "string loads" : "string missing");
        platform::testing::ClearFaults();
        if (!stringLoads)
            platform::testing::InjectFault("LoadString", E_FAIL, { u"101" });
        ScriptedUser user;
        CCaptureDialog dialog;
        std::vector<std::pair<std::u16string, UINT>> items;
        user.Do([&] { items = platform::testing::SystemMenuItems(dialog.m_hWnd); }).PressEscape();
        RunModal(dialog, user);
        ASSERT_FALSE(items.empty());
        bool hasAbout = items.back()
            == std::pair<std::u16string, UINT> { u"&About Camlark...", IDM_ABOUTBOX };
        EXPECT_EQ(hasAbout, stringLoads);
        if (stringLoads) {
            ASSERT_GE(items.size(), 2u);
            EXPECT_EQ(items[items.size() - 2].first, u""); // the separator before it
        }
    }
}

TEST_F(MainDialogTest, SizeMessagesPassOnOnlyOnceTheVideoSizeIsKnown) {
    for (bool withCamera : { false, true }) {
        SCOPED_TRACE(withCamera ? "camera" : "no camera");
        UseCameras(withCamera ? std::vector<VirtualCamera> { Camera("Front") }
                              : std::vector<VirtualCamera> {});
        ScriptedUser user;
        CCaptureDialog dialog;
        int passedOn = -1;
        user.Do([] { platform::testing::ResetDefaultProcessedCounts(); })
            .Resize(400, 300)
            .Maximise()
            .Wait(100)
            .Do([&] { passedOn = platform::testing::DefaultProcessedCount(WM_SIZE); })
            .PressEscape();
        RunModal(dialog, user);
        if (withCamera) {
            EXPECT_GT(passedOn, 0);
        } else {
            EXPECT_EQ(passedOn, 0);
        }
    }
}

TEST_F(MainDialogTest, MinimisedWindowPaintsItsIconCentred) {
    ScriptedUser user;
    CCaptureDialog dialog;
    WindowFacts facts;
    RECT client {};
    user.Minimise()
        .Do([&] {
            dialog.GetClientRect(&client);
            dialog.SendMessage(WM_PAINT);
            facts = platform::testing::GetWindowFacts(dialog.m_hWnd);
        })
        .Restore()
        .PressEscape();
    RunModal(dialog, user);
    IconPosition expected
        = CentredIconPosition(client.right - client.left, client.bottom - client.top, 32, 32);
    EXPECT_TRUE(facts.minimised);
    EXPECT_EQ(facts.iconX, expected.x);
    EXPECT_EQ(facts.iconY, expected.y);
}

TEST(IconPositionTest, CentresWithTheWindowSystemsRounding) {
    struct Case {
        int clientWidth, clientHeight, x, y;
    };
    for (Case c : { Case { 32, 32, 0, 0 }, Case { 100, 50, 34, 9 }, Case { 33, 34, 1, 1 },
             Case { 0, 0, -15, -15 }, Case { 31, 30, 0, 0 } }) {
        IconPosition at = CentredIconPosition(c.clientWidth, c.clientHeight, 32, 32);
        EXPECT_EQ(at.x, c.x) << c.clientWidth;
        EXPECT_EQ(at.y, c.y) << c.clientHeight;
    }
}

TEST_F(MainDialogTest, FileExitWithoutGraphUninitialisesComAndEnds) {
    platform::testing::InjectFault("CoCreateInstance", E_FAIL, { u"CLSID_FilterGraph" });
    ScriptedUser user;
    CCaptureDialog dialog;
    bool comWasInitialised = false;
    user.Do([&] { comWasInitialised = CoIsInitialized(); }).Command(ID_FILE_EXIT);
    EXPECT_EQ(RunModal(dialog, user), IDCANCEL);
    EXPECT_TRUE(comWasInitialised);
    EXPECT_FALSE(CoIsInitialized());
    EXPECT_EQ(dialog.m_graph, nullptr);
    EXPECT_EQ(dialog.m_mediaControl, nullptr);
}

TEST_F(MainDialogTest, EscapeAndCloseBoxShutDownLikeFileExit) {
    UseCameras({ Camera("Front") });
    for (int way = 0; way < 2; ++way) {
        ScriptedUser user;
        CCaptureDialog dialog;
        WaitForFrames(user, 1);
        if (way == 0)
            user.PressEscape();
        else
            user.CloseBox();
        EXPECT_EQ(RunModal(dialog, user), IDCANCEL);
        EXPECT_FALSE(CoIsInitialized());
        EXPECT_EQ(dialog.m_mediaControl, nullptr);
        EXPECT_EQ(dialog.m_graph, nullptr);
        EXPECT_FALSE(platform::testing::IsCameraHeld("Front"));
    }
}

TEST_F(MainDialogTest, EnterEndsTheDialogWithoutTheShutdownSteps) {
    UseCameras({ Camera("Front") });
    ScriptedUser user;
    {
        CCaptureDialog dialog;
        WaitForFrames(user, 1);
        user.PressEnter();
        EXPECT_EQ(RunModal(dialog, user), IDOK);
        EXPECT_TRUE(CoIsInitialized());
        EXPECT_NE(dialog.m_mediaControl, nullptr);
    }
    // What the dialog still held went with it: the camera is free again.
    EXPECT_FALSE(platform::testing::IsCameraHeld("Front"));
}

} // namespace
} // namespace camlark::test
