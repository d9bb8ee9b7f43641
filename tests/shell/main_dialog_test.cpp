// The main dialog's menu, system menu, About box, sizing, painting and the two ways it ends.
#include <fstream>
#include <functional>
#include <map>

#include "platform/com/com.h"
#include "resources/resource.h"
#include "shell/icon_position.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

using platform::testing::WindowFacts;

class MainDialogTest : public CamlarkTest { };

// The names of the interface references `dialog` holds.
std::vector<std::string> HeldReferences(const CCaptureDialog& dialog) {
    // The names are listed in this fixed order, so the result's order is stable. An empty result
    // means every reference was released.
    const std::pair<const char*, const void*> fields[] = {
        { "m_videoWindow", dialog.m_videoWindow },
        { "m_graph", dialog.m_graph },
        { "m_previewBuilder", dialog.m_previewBuilder },
        { "m_mediaControl", dialog.m_mediaControl },
        { "m_fileSink", dialog.m_fileSink },
        { "m_grabberFilter", dialog.m_grabberFilter },
        { "m_sampleGrabber", dialog.m_sampleGrabber },
        { "m_deviceFilter", dialog.m_deviceFilter },
        { "m_captureBuilder", dialog.m_captureBuilder },
        { "m_muxFilter", dialog.m_muxFilter },
    };
    std::vector<std::string> held;
    for (const auto& [name, reference] : fields) {
        if (reference != nullptr)
            held.push_back(name);
    }
    return held;
}

// What shutdown did: the calls made from the step that ends the dialog on, and what was still
// held when COM was uninitialised.
struct Shutdown {
    // Calls recorded since WatchShutdown's step ran. heldAtUninitialise is filled only if
    // CoUninitialize is reached, so an empty list alone does not prove it ran; the tests also
    // check the recorded call names.
    std::vector<std::string> calls;
    std::vector<std::string> heldAtUninitialise;
    bool cameraHeldAtUninitialise = false;
};

// Queues on `user` the watch of what follows: the record of calls starts afresh and COM's
// uninitialisation takes note of what `dialog` still holds.
void WatchShutdown(ScriptedUser& user, CCaptureDialog& dialog, Shutdown& shutdown) {
    // Queued as a step rather than run now, so calls made while the dialog started and previewed
    // are cleared away. Only the ending step's calls remain. Both references are captured, so
    // dialog and shutdown must outlive RunModal.
    user.Do([&dialog, &shutdown] {
        platform::testing::ClearRecordedCalls();
        // The snapshot is taken at the moment CoUninitialize is called, before anything after it
        // can release more.
        platform::testing::ObserveCall("CoUninitialize", [&dialog, &shutdown] {
            shutdown.heldAtUninitialise = HeldReferences(dialog);
            shutdown.cameraHeldAtUninitialise = platform::testing::IsCameraHeld("Front");
        });
    });
}

// The names of the recorded calls in the order they were recorded.
std::vector<std::string> RecordedCallNames() {
    std::vector<std::string> names;
    for (const platform::testing::RecordedCall& call : platform::testing::RecordedCalls())
        names.push_back(call.Name());
    return names;
}

// The command numbers here must match the ones the layout table below uses to open the About,
// device and interval dialogs.
TEST_F(MainDialogTest, OpensWithRecordingAndIntervalIdleAndEveryOtherCommandAvailable) {
    ScriptedUser user;
    CCaptureDialog dialog;
    user.Do([&] {
            EXPECT_EQ(MenuState(dialog, ID_CAPTURE_START), MF_ENABLED);
            EXPECT_EQ(MenuState(dialog, ID_CAPTURE_STOP), MF_GRAYED);
            EXPECT_EQ(MenuState(dialog, ID_INTERVAL_START), MF_ENABLED);
            EXPECT_EQ(MenuState(dialog, ID_INTERVAL_STOP), MF_GRAYED);
            for (UINT id : { ID_FILE_EXIT, ID_CAPTURE_SNAPSHOT, ID_INTERVAL_SET, ID_DEVICE_SELECT,
                     ID_DEVICE_PROPERTIES, ID_DEVICE_FORMAT, ID_DEVICE_SETTINGS, ID_DEVICE_AUDIO,
                     ID_VIEW_FULLSCREEN, ID_VIEW_MIRROR, ID_HELP_ABOUT, ID_CAPTURE_FORMATS })
                EXPECT_EQ(MenuState(dialog, id), MF_ENABLED) << id;
            // Each item with the command number it carries (0 for a sub-menu).
            EXPECT_EQ(platform::testing::MenuBarItems(dialog.m_hWnd),
                (std::vector<std::pair<std::u16string, UINT>> { { u"&File", 0 },
                    { u"&File/&Exit", 32774 }, { u"&Capture", 0 }, { u"&Capture/&Start", 32771 },
                    { u"&Capture/Sto&p", 32772 }, { u"&Capture/Snapsho&t", 32776 },
                    { u"&Capture/&Interval", 0 }, { u"&Capture/&Interval/&Start", 32779 },
                    { u"&Capture/&Interval/S&top", 32780 },
                    { u"&Capture/&Interval/Set &Interval", 32781 },
                    { u"&Capture/F&ormats...", 32787 }, { u"&Device", 0 },
                    { u"&Device/&Select Capture Device", 32777 }, { u"&Device/&Properties", 32775 },
                    { u"&Device/&Format...", 32782 }, { u"&Device/Se&ttings...", 32783 },
                    { u"&Device/&Audio...", 32786 }, { u"&View", 0 },
                    { u"&View/&Full Screen\tF11", 32784 }, { u"&View/&Mirror", 32785 },
                    { u"&Help", 0 }, { u"&Help/&About Camlark", 32773 } }));
        })
        .PressEscape();
    // Runs the dialog's loop, and the queued steps run inside it.
    RunModal(dialog, user);
}

TEST_F(MainDialogTest, WithoutCameraKeepsTheTemplateSizeAndCaption) {
    ScriptedUser user;
    CCaptureDialog dialog;
    WindowFacts facts;
    // Nothing calls UseCameras in this test.
    user.Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); }).PressEscape();
    RunModal(dialog, user);
    int width = 0;
    int height = 0;
    // Converted with the template's own dialog units, so the check does not depend on the font's
    // pixel size.
    platform::testing::DialogUnitsToPixels(IDD_CAPTURE_DIALOG, 444, 329, &width, &height);
    EXPECT_EQ(facts.clientWidth, width);
    EXPECT_EQ(facts.clientHeight, height);
    EXPECT_EQ(facts.caption, u"Camlark");
    EXPECT_TRUE(facts.hasIcon);
    EXPECT_TRUE(user.messageBoxes().empty());
    // No device names were collected.
    EXPECT_EQ(dialog.m_deviceNames.GetSize(), 0);
}

using platform::window::ControlKind;

// A control as its template places it, in dialog units; a null text is not looked at.
struct ControlLayout {
    // The control's position and size, in dialog units.
    ControlKind kind;
    int id;
    const char16_t* text;
    int x, y, cx, cy;
    bool tabStop;
    bool border;
};

struct DialogLayout {
    const char* name;
    // Template ids, captions, sizes and styles are compared exactly as listed.
    UINT command; // the menu command that opens the dialog; 0 for the main dialog itself
    UINT templateId;
    const char16_t* caption;
    int cx, cy;
    DWORD style; // without the font bits
    DWORD exStyle;
    std::vector<ControlLayout> controls;
};

constexpr DWORD kSmallDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// Masked out of the shown style before comparing, so the test passes whether or not the font bit
// is set.
constexpr DWORD kFontBits = DS_SHELLFONT;

// The main dialog's control list is empty, so it must show no controls at all. Controls are
// compared index by index, so their order must match the order in which DialogControls returns
// them.
const DialogLayout kLayouts[] = {
    { "main", 0, 102, u"Camlark", 444, 329,
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX
            | DS_MODALFRAME,
        WS_EX_APPWINDOW, {} },
    { "about", 32773, 100, u"About Camlark", 235, 55, kSmallDialog, 0,
        {
            { ControlKind::Icon, -1, nullptr, 11, 17, 0, 0, false, false },
            { ControlKind::Static, -1, u"Camlark Version 1.0", 40, 10, 119, 8, false, false },
            { ControlKind::Static, -1, nullptr, 40, 25, 119, 8, false, false },
            { ControlKind::DefPushButton, 1, u"OK", 178, 7, 50, 16, true, false },
        } },
    { "select device", 32777, 130, u"Select Capture Device", 222, 90, kSmallDialog, 0,
        {
            { ControlKind::DefPushButton, 1, u"OK", 128, 7, 87, 14, true, false },
            { ControlKind::PushButton, 2, u"Cancel", 128, 24, 87, 14, true, false },
            { ControlKind::ListBox, 1002, nullptr, 7, 7, 113, 76, true, true },
            { ControlKind::PushButton, 1003, u"&Refresh Device List", 128, 44, 87, 14, true,
                false },
        } },
    { "set interval", 32781, 131, u"Set Interval", 202, 81, kSmallDialog, 0,
        {
            { ControlKind::DefPushButton, 1, u"OK", 133, 7, 50, 14, true, false },
            { ControlKind::PushButton, 2, u"Cancel", 133, 24, 50, 14, true, false },
            { ControlKind::Static, -1, u"Interval:", 7, 7, 40, 8, false, false },
            { ControlKind::Edit, 1004, nullptr, 14, 50, 40, 14, true, true },
            { ControlKind::Static, -1, u":", 66, 50, 8, 8, false, false },
            { ControlKind::Edit, 1005, nullptr, 72, 50, 40, 14, true, true },
            { ControlKind::Static, -1, u":", 132, 50, 8, 8, false, false },
            { ControlKind::Edit, 1006, nullptr, 136, 50, 40, 14, true, true },
            { ControlKind::UpDown, 1007, nullptr, 176, 50, 11, 14, false, false },
            { ControlKind::UpDown, 1008, nullptr, 112, 50, 11, 14, false, false },
            { ControlKind::UpDown, 1009, nullptr, 53, 50, 11, 14, false, false },
        } },
};

// Checks one control against its template entry, converting position and size with the template's
// own dialog units.
void ExpectControlAsLaidOut(
    UINT templateId, const ControlLayout& expected, const platform::testing::ControlFacts& shown) {
    EXPECT_EQ(shown.kind, expected.kind);
    EXPECT_EQ(shown.id, expected.id);
    if (expected.text != nullptr) {
        EXPECT_EQ(shown.text, expected.text);
    }
    int x = 0, y = 0, width = 0, height = 0;
    platform::testing::DialogUnitsToPixels(templateId, expected.x, expected.y, &x, &y);
    platform::testing::DialogUnitsToPixels(templateId, expected.cx, expected.cy, &width, &height);
    EXPECT_EQ(shown.x, x);
    EXPECT_EQ(shown.y, y);
    // An icon control's size is skipped; only its position is checked.
    if (expected.kind != ControlKind::Icon) { // an icon control takes its icon's size
        EXPECT_EQ(shown.width, width);
        EXPECT_EQ(shown.height, height);
    }
    // Exactly the default push button may report itself as default.
    EXPECT_EQ(shown.isDefault, expected.kind == ControlKind::DefPushButton);
    EXPECT_EQ(shown.tabStop, expected.tabStop);
    EXPECT_EQ(shown.border, expected.border);
}

TEST_F(MainDialogTest, EveryWindowIsLaidOutAsItsTemplateSays) {
    for (const DialogLayout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        ScriptedUser user;
        CCaptureDialog dialog;
        UINT shownTemplate = 0;
        WindowFacts facts;
        std::vector<platform::testing::ControlFacts> controls;
        // For a layout with a command, the command opens that dialog first, and the step below
        // then reads it as the active window.
        if (layout.command != 0)
            user.Command(layout.command);
        user.Do([&] {
            auto* active = dynamic_cast<CDialog*>(ScriptedUser::ActiveWindow());
            // An ASSERT inside the step returns only from the step. The checks after RunModal then
            // fail on the empty facts.
            ASSERT_NE(active, nullptr);
            shownTemplate = active->GetTemplateId();
            facts = platform::testing::GetWindowFacts(active->m_hWnd);
            controls = platform::testing::DialogControls(active->m_hWnd);
        });
        // One Escape closes the opened dialog and the next ends the main one, so the main layout
        // needs only one.
        if (layout.command != 0)
            user.PressEscape();
        user.PressEscape();
        RunModal(dialog, user);
        EXPECT_EQ(shownTemplate, layout.templateId);
        EXPECT_EQ(facts.caption, layout.caption);
        int width = 0, height = 0;
        platform::testing::DialogUnitsToPixels(
            layout.templateId, layout.cx, layout.cy, &width, &height);
        EXPECT_EQ(facts.clientWidth, width);
        EXPECT_EQ(facts.clientHeight, height);
        EXPECT_EQ(facts.style & ~kFontBits, layout.style);
        EXPECT_EQ(facts.exStyle, layout.exStyle);
        // An ASSERT, so the loop never indexes past either list.
        ASSERT_EQ(controls.size(), layout.controls.size());
        for (size_t i = 0; i < controls.size(); ++i) {
            SCOPED_TRACE("control " + std::to_string(i));
            ExpectControlAsLaidOut(layout.templateId, layout.controls[i], controls[i]);
        }
    }
}

// Three snapshots are taken: About opened from Help and closed with Enter, About opened from the
// system menu and closed with Escape, then the main dialog again before the final Escape.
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

// The KEY=value lines of the build's identity file.
std::map<std::string, std::string> Identity() {
    // Skips empty lines, lines starting with '#' and lines without '='. Each line is split at its
    // first '=', so a value may itself contain '='. A later duplicate key overwrites an earlier
    // one, and a file that cannot be opened gives an empty map.
    std::map<std::string, std::string> values;
    std::ifstream file(CAMLARK_IDENTITY);
    for (std::string line; std::getline(file, line);) {
        const size_t equals = line.find('=');
        if (!line.empty() && line[0] != '#' && equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

TEST_F(MainDialogTest, AboutBoxTellsTheBuildsVersionAndLicenceUnderItsOwnLine) {
    std::map<std::string, std::string> identity = Identity();
    ASSERT_FALSE(identity["VERSION"].empty()) << CAMLARK_IDENTITY;
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> texts;
    user.Command(ID_HELP_ABOUT).Do([&] {
        for (const auto& control :
            platform::testing::DialogControls(ScriptedUser::ActiveWindow()->m_hWnd)) {
            if (control.kind == ControlKind::Static)
                texts.push_back(control.text);
        }
    });
    user.PressEscape().PressEscape();
    RunModal(dialog, user);
    // For example, VERSION "2.3" and LICENSE "MIT" give "2.3, MIT License". The conversion below
    // widens byte by byte, so this compares correctly only for ASCII values.
    const std::string released = identity["VERSION"] + ", " + identity["LICENSE"] + " License";
    EXPECT_EQ(texts,
        (std::vector<std::u16string> {
            u"Camlark Version 1.0", std::u16string(released.begin(), released.end()) }));
}

TEST_F(MainDialogTest, SystemMenuCarriesAboutOnlyWhenItsStringLoads) {
    // Faults are cleared at the start of each pass, so the injected failure affects only the
    // "string missing" pass.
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
        // About must be the last item of the system menu, and the item before it an empty-text
        // separator.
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
        // Set before the dialog is constructed, so this pass's dialog starts with or without the
        // camera.
        UseCameras(withCamera ? std::vector<VirtualCamera> { Camera("Front") }
                              : std::vector<VirtualCamera> {});
        ScriptedUser user;
        CCaptureDialog dialog;
        int passedOn = -1;
        // The counter is reset inside the loop, so only WM_SIZE messages from the resize and
        // maximise are counted.
        user.Do([] { platform::testing::ResetTimesDefaultProcessed(); })
            .Resize(400, 300)
            .Maximise()
            .Wait(100)
            .Do([&] { passedOn = platform::testing::TimesDefaultProcessed(WM_SIZE); })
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
            // Sent directly while minimised, so the icon position is recorded by this paint.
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
    // Every case fits (client − 32 + 1) / 2 with division truncating toward zero. For example, 100
    // gives 69/2 = 34, 33 gives 2/2 = 1, 30 gives −1/2 = 0, and 0 gives −31/2 = −15.
    for (Case c : { Case { 32, 32, 0, 0 }, Case { 100, 50, 34, 9 }, Case { 33, 34, 1, 1 },
             Case { 0, 0, -15, -15 }, Case { 31, 30, 0, 0 } }) {
        IconPosition at = CentredIconPosition(c.clientWidth, c.clientHeight, 32, 32);
        EXPECT_EQ(at.x, c.x) << c.clientWidth;
        EXPECT_EQ(at.y, c.y) << c.clientHeight;
    }
}

TEST_F(MainDialogTest, FileExitWithoutGraphUninitialisesComAndEnds) {
    // With the filter graph failing to be created, the dialog runs with no graph to stop.
    platform::testing::InjectFault("CoCreateInstance", E_FAIL, { u"CLSID_FilterGraph" });
    ScriptedUser user;
    CCaptureDialog dialog;
    bool comWasInitialised = false;
    Shutdown shutdown;
    user.Do([&] { comWasInitialised = CoIsInitialized(); });
    WatchShutdown(user, dialog, shutdown);
    user.Command(ID_FILE_EXIT);
    EXPECT_EQ(RunModal(dialog, user), IDCANCEL);
    // Only CoUninitialize is recorded, with no Stop, since there is no graph.
    EXPECT_EQ(RecordedCallNames(), std::vector<std::string> { "CoUninitialize" });
    EXPECT_EQ(shutdown.heldAtUninitialise, std::vector<std::string> {});
    EXPECT_TRUE(comWasInitialised);
    EXPECT_FALSE(CoIsInitialized());
    EXPECT_EQ(dialog.m_graph, nullptr);
    EXPECT_EQ(dialog.m_mediaControl, nullptr);
}

TEST_F(MainDialogTest, ExitEscapeAndCloseBoxStopTheGraphAndReleaseAllBeforeUninitialisingCom) {
    UseCameras({ Camera("Front") });
    const std::pair<const char*, std::function<void(ScriptedUser&)>> ways[] = {
        { "File > Exit", [](ScriptedUser& user) { user.Command(ID_FILE_EXIT); } },
        { "Escape", [](ScriptedUser& user) { user.PressEscape(); } },
        { "close box", [](ScriptedUser& user) { user.CloseBox(); } },
    };
    for (const auto& [way, end] : ways) {
        SCOPED_TRACE(way);
        ScriptedUser user;
        CCaptureDialog dialog;
        Shutdown shutdown;
        // Waits for one frame, so the graph is running when the ending step comes.
        WaitForFrames(user, 1);
        WatchShutdown(user, dialog, shutdown);
        end(user);
        EXPECT_EQ(RunModal(dialog, user), IDCANCEL);
        std::vector<std::string> calls = RecordedCallNames();
        platform::testing::ClearFaults();
        // Stop must come before CoUninitialize, and no other call is recorded in the shutdown.
        EXPECT_EQ(calls, (std::vector<std::string> { "IMediaControl::Stop", "CoUninitialize" }));
        EXPECT_EQ(shutdown.heldAtUninitialise, std::vector<std::string> {});
        EXPECT_FALSE(shutdown.cameraHeldAtUninitialise);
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
        Shutdown shutdown;
        WaitForFrames(user, 1);
        WatchShutdown(user, dialog, shutdown);
        user.PressEnter();
        EXPECT_EQ(RunModal(dialog, user), IDOK);
        // Enter ends with IDOK, and none of the shutdown calls is made.
        EXPECT_EQ(RecordedCallNames(), std::vector<std::string> {}); // no Stop, no CoUninitialize
        platform::testing::ClearFaults();
        EXPECT_TRUE(CoIsInitialized());
        // The media control is still held when RunModal returns, and it is released only when the
        // dialog itself is destroyed.
        EXPECT_NE(dialog.m_mediaControl, nullptr);
    }
    // What the dialog still held went with it: the camera is free again.
    EXPECT_FALSE(platform::testing::IsCameraHeld("Front"));
}

} // namespace
} // namespace camlark::test
