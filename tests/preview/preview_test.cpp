// The preview graph of start-up: what the window shows and how each failure is told.
#include <fstream>
#include <iterator>

#include "devices/kept_settings.h"
#include "platform/window/constants.h"
#include "preview/picture_place.h"
#include "resources/resource.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

using platform::testing::FaultOptions;
using platform::testing::InjectFault;
using platform::testing::WindowFacts;

// Adds nothing to CamlarkTest, so every test here starts from what that fixture sets up.
class PreviewTest : public CamlarkTest { };

// One row: the call made to fail with `result`, narrowed by `argument` and `occurrence` as
// FaultOptions takes them, and the only error text the user must be shown.
struct FaultCase {
    const char* call;
    std::u16string argument;
    int occurrence;
    HRESULT result;
    const char16_t* text;
};

// These texts are shared by rows that fail the same call at different occurrences.
const char16_t* const kPropertyBag = u"The system can not create an instance of IPropertyBag.";
const char16_t* const kReset
    = u"The system can not reset the enumeration sequence to the beginning.";

// Each row injects one failure into the start-up of the preview. It then checks four things: the
// dialog stays open, exactly the row's text is shown, no call follows the failing one, and the
// camera is let go.
TEST_F(PreviewTest, EveryFailingStepShowsItsTextAndLeavesTheDialogOpen) {
    const FaultCase cases[] = {
        { "CoCreateInstance", u"CLSID_FilterGraph", 0, E_NOINTERFACE,
            u"The specified class does not implement the requested interface,\n or the controlling "
            u"IUnknown does not expose the requested interface." },
        { "CoCreateInstance", u"CLSID_SampleGrabber", 0, REGDB_E_CLASSNOTREG,
            u"The specified class is not registered in the registration database, \nthe type of "
            u"server "
            u"you requested in the CLSCTX enumeration is not registered,\n or the values for the "
            u"server "
            u"types in the registry are corrupt." },
        { "QueryInterface", u"IID_ISampleGrabber", 0, E_NOINTERFACE,
            u"The ISampleGrabber interface is not supported." },
        { "ISampleGrabber::SetMediaType", u"", 0, E_INVALIDARG,
            u"The system can not specify the media type for the connection on the input pin of the "
            u"Sample Grabber." },
        { "IGraphBuilder::AddFilter", u"Sample Grabber", 0, E_OUTOFMEMORY,
            u"Insufficient memory." },
        { "CoCreateInstance", u"CLSID_CaptureGraphBuilder2", 0, CLASS_E_NOAGGREGATION,
            u"This class cannot be created as part of an aggregate." },
        { "ICaptureGraphBuilder2::SetFiltergraph", u"", 0, E_UNEXPECTED, u"Unknown error." },
        { "QueryInterface", u"IID_IMediaControl", 0, E_NOINTERFACE,
            u"The IMediaControl interface is not supported." },
        { "CoCreateInstance", u"CLSID_SystemDeviceEnum", 0, E_FAIL,
            u"The system can not create an instance of the specified object class." },
        { "IEnumMoniker::Reset", u"", 1, E_FAIL, kReset },
        { "IEnumMoniker::Reset", u"", 2, E_FAIL, kReset },
        { "IMoniker::BindToStorage", u"", 1, E_FAIL, kPropertyBag },
        { "IMoniker::BindToStorage", u"", 2, E_FAIL, kPropertyBag },
        { "IMoniker::BindToObject", u"", 0, E_FAIL,
            u"The system can not create an instance of IBaseFilter." },
        { "IGraphBuilder::AddFilter", u"Device Filter", 0, VFW_E_NOT_FOUND,
            u"File or object not found." },
        { "CoCreateInstance", u"CLSID_VideoRenderer", 0, E_OUTOFMEMORY,
            u"The system can not create an instance of the specified object class." },
        { "IGraphBuilder::AddFilter", u"Video Renderer", 0, E_POINTER, u"NULL pointer argument." },
        { "QueryInterface", u"IID_IVideoWindow", 0, E_NOINTERFACE,
            u"The IVideoWindow interface is not supported." },
        { "IVideoWindow::get_Height", u"", 0, VFW_E_NOT_CONNECTED,
            u"The video renderer filter is not connected." },
        { "IVideoWindow::get_Width", u"", 0, E_POINTER, u"NULL pointer." },
        { "IMediaControl::Run", u"", 0, E_FAIL, u"The system can not run the filter graph." },
    };
    UseCameras({ Camera("Front") });
    for (const FaultCase& row : cases) {
        SCOPED_TRACE(std::string(row.call) + " #" + std::to_string(row.occurrence));
        // Faults are cleared first, so the previous row's failure cannot carry into this one.
        platform::testing::ClearFaults();
        InjectFault(row.call, row.result, FaultOptions { row.argument, row.occurrence });
        ScriptedUser user;
        CCaptureDialog dialog;
        bool open = false;
        std::vector<std::string> laterCalls;
        // The check runs while the modal dialog is still up. A window handle there shows the
        // dialog survived the failure.
        user.Do([&] {
                open = dialog.m_hWnd != nullptr;
                laterCalls = platform::testing::CallsAfterTheFault();
            })
            .PressEscape();
        RunModal(dialog, user);
        EXPECT_TRUE(open);
        // The result is a list of exactly one text, so a failure reported twice, or with a second
        // message, fails the test.
        EXPECT_EQ(ErrorTexts(user), std::vector<std::u16string> { row.text });
        EXPECT_EQ(laterCalls, std::vector<std::string> {}); // the construction stopped there
        // The camera is checked as released after the dialog has closed.
        EXPECT_FALSE(platform::testing::IsCameraHeld("Front"));
    }
}

// Several answers injected in turn, so the graph's Run and its later GetState can report a start
// that has not finished.
struct SlowStartCase {
    const char* name;
    std::vector<FaultCase> answers; // what the graph answers, in order; texts unused
    const char16_t* text;
};

TEST_F(PreviewTest, AGraphThatDoesNotStartInTimeIsToldAndEndsTheConstruction) {
    const char16_t* preparing = u"The graph is preparing to run, but some filters have not "
                                u"completed the transition to a running state.";
    // Each expected text is the message for GetState's answer followed by the text for a graph
    // still preparing to run. When GetState fails, only the preparing text is shown. The last row
    // expects the time-out text.
    const SlowStartCase cases[] = {
        { "cannot cue",
            { { "IMediaControl::Run", u"", 1, S_FALSE, nullptr },
                { "IMediaControl::GetState", u"", 1, VFW_S_CANT_CUE, nullptr } },
            u"The filter graph is paused, but cannot cue data.  The graph is preparing to run, but "
            u"some filters have not completed the transition to a running state." },
        { "still in transition",
            { { "IMediaControl::Run", u"", 1, S_FALSE, nullptr },
                { "IMediaControl::GetState", u"", 1, VFW_S_STATE_INTERMEDIATE, nullptr } },
            u"The filter graph is still in transition to the indicated state.  The graph is "
            u"preparing to run, but some filters have not completed the transition to a running "
            u"state." },
        { "state fails",
            { { "IMediaControl::Run", u"", 1, S_FALSE, nullptr },
                { "IMediaControl::GetState", u"", 1, E_FAIL, nullptr } },
            preparing },
        { "second answer pending",
            { { "IMediaControl::Run", u"", 0, S_FALSE, nullptr },
                { "IMediaControl::GetState", u"", 1, S_OK, nullptr } },
            u"Time out. The graph is preparing to run, but some filters have not completed the "
            u"transition to a running state." },
    };
    UseCameras({ Camera("Front") });
    for (const SlowStartCase& row : cases) {
        SCOPED_TRACE(row.name);
        platform::testing::ClearFaults();
        for (const FaultCase& answer : row.answers)
            InjectFault(answer.call, answer.result, FaultOptions { u"", answer.occurrence });
        ScriptedUser user;
        CCaptureDialog dialog;
        std::vector<std::string> laterCalls;
        bool videoWindowKept = false;
        user.Do([&] {
                laterCalls = platform::testing::CallsAfterTheFault();
                videoWindowKept = dialog.m_videoWindow != nullptr;
            })
            .PressEscape();
        RunModal(dialog, user);
        // Exactly one text again, so a slow start is told once.
        EXPECT_EQ(ErrorTexts(user), std::vector<std::u16string> { row.text });
        EXPECT_EQ(laterCalls, std::vector<std::string> {});
        EXPECT_TRUE(videoWindowKept); // the construction ended before releasing it
    }
}

TEST_F(PreviewTest, TwoCamerasAreListedInOrderAndTheFirstIsShown) {
    // The cameras are listed in the order given, Zeta before Alpha, not sorted by name. Zeta is
    // red, so a red centre shows the first camera is the one on the screen.
    UseCameras({ Camera("Zeta", "red"), Camera("Alpha", "blue") });
    ScriptedUser user;
    CCaptureDialog dialog;
    WindowFacts facts;
    // Waits for painted frames before looking at the window, so the caption and picture come from
    // a running preview.
    WaitForFrames(user);
    user.Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); }).PressEscape();
    RunModal(dialog, user);
    ASSERT_EQ(dialog.m_deviceNames.GetSize(), 2);
    EXPECT_EQ(dialog.m_deviceNames[0], u"Zeta");
    EXPECT_EQ(dialog.m_deviceNames[1], u"Alpha");
    EXPECT_EQ(dialog.m_selectedDevice, 0);
    EXPECT_EQ(facts.caption, u"Zeta");
    EXPECT_EQ(dialog.m_friendlyName, u"Zeta");
    EXPECT_EQ(dialog.m_description, u"Test camera Zeta");
    // ColoursNear allows small differences from pure red, 0xFF0000.
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0xFF0000);
    EXPECT_TRUE(user.messageBoxes().empty());
}

TEST_F(PreviewTest, WindowTakesTheVideoSizeAtTheCornerAndStaysOnTop) {
    // A 320x240 camera is small enough to fit any work area, so the window is not scaled.
    UseCameras({ Camera("Front", "green", 320, 240) });
    ScriptedUser user;
    CCaptureDialog dialog;
    WindowFacts facts;
    WaitForFrames(user);
    user.Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); }).PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(dialog.m_videoWidth, 320);
    EXPECT_EQ(dialog.m_videoHeight, 240);
    EXPECT_EQ(facts.x, 0);
    EXPECT_EQ(facts.y, 0);
    // The client area is the picture's own size; the menu bar is above it, outside.
    EXPECT_EQ(facts.clientWidth, 320);
    EXPECT_EQ(facts.clientHeight, 240);
    // The whole window is taller than its client area by the menu bar and any frame.
    EXPECT_GT(facts.height, 240);
    // ShownSize gives the expected outer size for a 320x240 client area.
    EXPECT_EQ(std::make_pair(facts.width, facts.height), ShownSize(320, 240));
    EXPECT_TRUE(facts.topmost);
    EXPECT_TRUE(facts.visible);
    // Read after the dialog has closed, when the video window has been let go.
    EXPECT_EQ(dialog.m_videoWindow, nullptr);
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x00FF00);
}

TEST_F(PreviewTest, FullScreenFillsTheScreenWithoutTheMenuBarAndEscapeOrTheMenuLeavesIt) {
    UseCameras({ Camera("Front", "green", 320, 240) });
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<WindowFacts> seen;
    const auto look = [&] { seen.push_back(platform::testing::GetWindowFacts(dialog.m_hWnd)); };
    WaitForFrames(user);
    // The sequence enters full screen by the menu, leaves it by Escape, enters again by a double
    // click, and leaves by the menu. The last Escape then ends the program.
    user.Command(ID_VIEW_FULLSCREEN)
        .Wait(100)
        .Do(look)
        .PressEscape() // leaves full screen, not the program
        .Wait(100)
        .Do(look)
        .Do([&] { dialog.SendMessage(WM_LBUTTONDBLCLK, 0, 0); }) // a double click on the picture
        .Wait(100)
        .Do(look)
        .Command(ID_VIEW_FULLSCREEN)
        .Wait(100)
        .Do(look)
        .PressEscape();
    RunModal(dialog, user);
    RECT screen {};
    // The work area is the screen without any panels. Full screen must cover at least that.
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &screen, 0));
    ASSERT_EQ(seen.size(), 4u);
    // Looks 0 and 2 were taken in full screen; looks 1 and 3 were taken after leaving it.
    for (size_t full : { 0, 2 }) {
        SCOPED_TRACE(full);
        EXPECT_GE(seen[full].clientWidth, screen.right - screen.left);
        EXPECT_GE(seen[full].clientHeight, screen.bottom - screen.top) << "no menu bar above";
        EXPECT_TRUE(seen[full].visible);
    }
    for (size_t back : { 1, 3 }) {
        SCOPED_TRACE(back);
        EXPECT_EQ(seen[back].clientWidth, 320);
        EXPECT_EQ(seen[back].clientHeight, 240);
        EXPECT_TRUE(seen[back].visible) << "still running";
    }
    EXPECT_TRUE(user.messageBoxes().empty());
}

TEST_F(PreviewTest, F11TakesThePictureToFullScreenAndBack) {
    UseCameras({ Camera("Front", "green", 320, 240) });
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<WindowFacts> seen;
    const auto look = [&] { seen.push_back(platform::testing::GetWindowFacts(dialog.m_hWnd)); };
    WaitForFrames(user);
    // F11 enters full screen and the second F11 leaves it, with a look after each.
    user.PressF11().Wait(100).Do(look).PressF11().Wait(100).Do(look).PressEscape();
    RunModal(dialog, user);
    RECT screen {};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &screen, 0));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GE(seen[0].clientWidth, screen.right - screen.left);
    EXPECT_GE(seen[0].clientHeight, screen.bottom - screen.top) << "no menu bar above";
    EXPECT_EQ(seen[1].clientWidth, 320);
    EXPECT_EQ(seen[1].clientHeight, 240);
    EXPECT_TRUE(user.messageBoxes().empty());
}

// View › Mirror is checked while on, kept in the camera's section of the kept settings, and comes
// back checked for that camera in the next run; turned off, it is forgotten.
TEST_F(PreviewTest, MirrorIsCheckedAndKeptForTheCameraInTheNextRun) {
    UseCameras({ Camera("Front", "green", 320, 240) });
    std::vector<bool> checked;
    // Starts one dialog, records the Mirror check state once when frames arrive, then again after
    // each choice.
    const auto run = [&](int choices) {
        ScriptedUser user;
        CCaptureDialog dialog;
        const auto look
            = [&] { checked.push_back((MenuState(dialog, ID_VIEW_MIRROR) & MF_CHECKED) != 0); };
        WaitForFrames(user);
        user.Do(look);
        for (int i = 0; i < choices; ++i)
            user.Command(ID_VIEW_MIRROR).Do(look);
        user.PressEscape();
        RunModal(dialog, user);
    };
    // Reads the kept settings written under the fixture's folder, or an empty string when there is
    // no file.
    const auto keptText = [&] {
        std::ifstream file(takesFolder_ / "config" / "camlark" / "cameras.conf");
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    run(1);
    EXPECT_NE(keptText().find("mirror = yes"), std::string::npos) << keptText();
    run(1);
    run(0);
    // The first run goes from off to on. The second starts on from the kept setting and turns it
    // off. The third starts off, because turning it off was kept as well.
    EXPECT_EQ(checked, (std::vector<bool> { false, true, true, false, false }));
    // Once off, the word "mirror" appears nowhere in the file.
    EXPECT_EQ(keptText().find("mirror"), std::string::npos) << keptText();
}

// The mirror stands beside the camera's mode, is read back as written, and a mirror line that is
// neither yes nor no makes the file unreadable, as a damaged mode does.
TEST(KeptMirrorTest, StandsBesideTheModeAndOnlyYesOrNoReads) {
    const std::map<std::string, KeptMode> modes
        = { { "a", { "MJPG", 640, 480, 30 } }, { "b", { "YUYV", 320, 240, 15 } } };
    // Camera b is written with its mirror off, and the parse shows nothing for it. An off mirror
    // therefore leaves no line, while an explicit "mirror = no" still reads as false.
    const std::string text = KeptSettingsText(modes, {}, { { "a", true }, { "b", false } });
    EXPECT_NE(text.find("[a]\nmode = MJPG 640x480 30\nmirror = yes\n"), std::string::npos) << text;
    EXPECT_EQ(ParseKeptMirrors(text), std::optional(std::map<std::string, bool> { { "a", true } }));
    // The mode parser must skip the mirror lines and still find both cameras.
    ASSERT_TRUE(ParseKeptSettings(text)) << "the modes read past the mirror";
    EXPECT_EQ(ParseKeptSettings(text)->size(), 2u);
    EXPECT_EQ(ParseKeptMirrors("[c]\nmirror = no\n"),
        std::optional(std::map<std::string, bool> { { "c", false } }));
    // Three inputs count as damaged: an unknown value, an empty value, and a mirror line outside
    // any camera's section. Each gives no result at all.
    for (const char* damaged : { "[a]\nmirror = maybe\n", "[a]\nmirror =\n", "mirror = yes\n" })
        EXPECT_FALSE(ParseKeptMirrors(damaged)) << damaged;
}

TEST(PicturePlaceTest, APictureLargerThanTheWorkAreaIsScaledIntoItsCornerWithItsShape) {
    struct Case {
        LONG width, height;
        RECT area;
        RECT place;
    };
    // RECTs are left, top, right, bottom. For example, 1920x1080 in an 800x600 area is limited by
    // width: 800/1920 of 1080 is 450 high. For 4096x2160 under a 28-high panel, width 1280 gives
    // height 675, so the bottom is 28 + 675 = 703.
    const Case cases[] = {
        // Fits: the work area's corner and the picture's own size.
        { 320, 240, { 0, 0, 800, 600 }, { 0, 0, 320, 240 } },
        { 800, 600, { 0, 0, 800, 600 }, { 0, 0, 800, 600 } },
        { 640, 480, { 0, 32, 800, 600 }, { 0, 32, 640, 512 } },
        // Too wide, too tall, both; a panel at the top moves the corner down.
        { 1920, 1080, { 0, 0, 800, 600 }, { 0, 0, 800, 450 } },
        { 480, 1280, { 0, 0, 800, 600 }, { 0, 0, 225, 600 } },
        { 4096, 2160, { 0, 28, 1280, 800 }, { 0, 28, 1280, 703 } },
        { 1920, 1920, { 64, 0, 1024, 768 }, { 64, 0, 832, 768 } },
        // Nothing known of the screen: the picture's own size.
        { 1920, 1080, { 0, 0, 0, 0 }, { 0, 0, 1920, 1080 } },
    };
    for (const Case& c : cases) {
        // The place lies at the work area's corner, with right and bottom as coordinates, not
        // sizes.
        const RECT place = FitPicture(c.width, c.height, c.area);
        EXPECT_EQ(place.left, c.place.left) << c.width << "x" << c.height;
        EXPECT_EQ(place.top, c.place.top) << c.width << "x" << c.height;
        EXPECT_EQ(place.right, c.place.right) << c.width << "x" << c.height;
        EXPECT_EQ(place.bottom, c.place.bottom) << c.width << "x" << c.height;
    }
}

TEST(PicturePlaceTest, TheClientAreaTakesThePictureAndTheMenuBarAndFrameAreCountedAroundIt) {
    struct Case {
        LONG width, height;
        // Negative left and top, and positive right and bottom, are how far the menu bar and frame
        // reach out from the client area.
        RECT decoration; // CalcWindowRect of an empty client rectangle
        RECT area;
        RECT window;
        LONG shownWidth, shownHeight;
    };
    // For 1280x800 with a frame of 2 across and 43 down, 1278x757 is left for the picture. Height
    // limits it: 757 × 1.6 = 1211.2, giving width 1211. For 1920x1080, width limits it: 1278 ×
    // 1080 / 1920 = 718.875, giving height 718. Both round down.
    const Case cases[] = {
        // A menu bar of 20 and no frame: the window is 20 taller than the picture.
        { 640, 480, { 0, -20, 0, 0 }, { 0, 0, 2560, 1600 }, { 0, 0, 640, 500 }, 640, 480 },
        // A frame of 1 each side and a title of 22 besides: still the picture's size inside.
        { 640, 480, { -1, -42, 1, 1 }, { 0, 0, 2560, 1600 }, { 0, 0, 642, 523 }, 640, 480 },
        // A picture that fits the screen but not with the decoration: scaled, shape kept.
        { 1280, 800, { -1, -42, 1, 1 }, { 0, 0, 1280, 800 }, { 0, 0, 1213, 800 }, 1211, 757 },
        { 1920, 1080, { -1, -42, 1, 1 }, { 0, 0, 1280, 800 }, { 0, 0, 1280, 761 }, 1278, 718 },
        // Below a top panel, beside a left dock.
        { 320, 240, { 0, -20, 0, 0 }, { 48, 32, 1280, 800 }, { 48, 32, 368, 292 }, 320, 240 },
        // Nothing known of the screen: the picture's own size, decoration around it.
        { 1920, 1080, { 0, -20, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 1920, 1100 }, 1920, 1080 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in "
            + std::to_string(c.area.right - c.area.left) + "x"
            + std::to_string(c.area.bottom - c.area.top));
        const PicturePlacement place = PlacePicture(c.width, c.height, c.decoration, c.area);
        EXPECT_EQ(place.window.left, c.window.left);
        EXPECT_EQ(place.window.top, c.window.top);
        EXPECT_EQ(place.window.right, c.window.right);
        EXPECT_EQ(place.window.bottom, c.window.bottom);
        EXPECT_EQ(place.width, c.shownWidth);
        EXPECT_EQ(place.height, c.shownHeight);
        // When the area is known, the window's bottom stays inside it. With an area of all zeros,
        // the check compares the bottom with itself.
        EXPECT_LE(place.window.bottom, c.area.bottom > 0 ? c.area.bottom : place.window.bottom);
    }
}

TEST_F(PreviewTest, ACameraLargerThanTheScreenIsShownScaledToFitItAtTheCorner) {
    RECT area {};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0));
    const LONG areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    // The camera is twice the work area's width across and one width tall, a 2:1 picture wider
    // than the screen.
    const int width = int(areaWidth) * 2, height = int(areaWidth); // 2:1, wider than the screen
    UseCameras({ Camera("Wide", "green", width, height) });
    ScriptedUser user;
    CCaptureDialog dialog;
    WindowFacts facts;
    WaitForFrames(user);
    user.Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); }).PressEscape();
    RunModal(dialog, user);
    // The dialog keeps the camera's own size; only the window is scaled.
    EXPECT_EQ(dialog.m_videoWidth, width) << "the picture keeps its own size";
    EXPECT_EQ(dialog.m_videoHeight, height);
    EXPECT_EQ(facts.x, area.left);
    EXPECT_EQ(facts.y, area.top);
    // The whole window as wide as the work area, the picture inside it in its shape.
    EXPECT_EQ(facts.width, areaWidth);
    EXPECT_LT(facts.clientWidth, areaWidth);
    // The client area is exactly half as tall as it is wide, using integer division, so the shape
    // is kept.
    EXPECT_EQ(facts.clientHeight, facts.clientWidth / 2);
    EXPECT_LE(facts.height, areaHeight);
    EXPECT_TRUE(facts.topmost);
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x00FF00);
}

// The camera is listed and told, with the format it delivers, at start-up and when chosen; the
// dialog stays empty.
TEST_F(PreviewTest, ACameraWithoutAnRgbPathIsToldWithTheFormatItDelivers) {
    VirtualCamera camera = Camera("Odd");
    // With rgbPath false, the camera can be listed but not shown.
    camera.rgbPath = false;
    UseCameras({ camera });
    ScriptedUser user;
    CCaptureDialog dialog;
    WindowFacts facts;
    const std::u16string told
        = u"The camera \"Odd\" delivers Bayer BGGR 8-bit, which Camlark cannot show.";
    // Waits a fixed time instead of for frames, since none come. Opening the properties, then
    // selecting the camera again, tells the format twice more.
    user.Wait(300)
        .Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); })
        .Command(ID_DEVICE_PROPERTIES)
        .Command(ID_DEVICE_SELECT)
        .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 0)
        .Click(IDD_SELECT_DEVICE, IDOK)
        .PressEscape();
    RunModal(dialog, user);
    // The camera is told at start-up and again when chosen, with the properties text between.
    // Screen Size 0 x 0 shows no format was taken.
    EXPECT_EQ(Texts(user),
        (std::vector<std::u16string> { told,
            u"FriendlyName: Odd\nDeviceName: Test camera Odd\nScreen Size: 0 x 0\nFormat: "
            u"Bayer BGGR 8-bit\nFrame Rate: 30 fps\nSound: no sound",
            told }));
    EXPECT_EQ(dialog.m_videoWidth, 0);
    EXPECT_EQ(dialog.m_mediaType.pbFormat, nullptr);
    EXPECT_FALSE(facts.topmost);
    EXPECT_EQ(platform::testing::GetRenderStatistics().framesPainted, 0);
}

TEST_F(PreviewTest, AVideoWindowRefusingOwnerStyleOrPlaceLeavesTheDialogPlacedButNotRunning) {
    UseCameras({ Camera("Front", "red", 320, 240) });
    // Each call the video window makes on setup fails in turn.
    for (const char* call : { "IVideoWindow::put_Owner", "IVideoWindow::put_WindowStyle",
             "IVideoWindow::SetWindowPosition" }) {
        SCOPED_TRACE(call);
        platform::testing::ClearFaults();
        InjectFault(call, E_FAIL);
        ScriptedUser user;
        CCaptureDialog dialog;
        WindowFacts facts;
        std::vector<std::string> laterCalls;
        user.Wait(200)
            .Do([&] {
                facts = platform::testing::GetWindowFacts(dialog.m_hWnd);
                laterCalls = platform::testing::CallsAfterTheFault();
            })
            .PressEscape();
        RunModal(dialog, user);
        // No message is shown. The dialog is placed at the corner at the picture's size and on
        // top, but the graph is never run.
        EXPECT_TRUE(user.messageBoxes().empty());
        EXPECT_EQ(laterCalls, std::vector<std::string> {});
        EXPECT_EQ(facts.caption, u"Front");
        EXPECT_EQ(facts.x, 0);
        EXPECT_EQ(facts.clientWidth, 320);
        EXPECT_TRUE(facts.topmost);
        EXPECT_EQ(platform::testing::CallCount("IMediaControl::Run"), 0);
    }
}

TEST_F(PreviewTest, QuietStepsEndWithoutAMessage) {
    UseCameras({ Camera("Front") });
    // When either of these calls fails, start-up ends without telling the user.
    for (const char* call :
        { "ISampleGrabber::GetConnectedMediaType", "ISampleGrabber::SetBufferSamples" }) {
        SCOPED_TRACE(call);
        platform::testing::ClearFaults();
        InjectFault(call, E_FAIL);
        ScriptedUser user;
        CCaptureDialog dialog;
        std::u16string caption;
        std::vector<std::string> laterCalls;
        user.Do([&] {
                caption = platform::testing::GetWindowFacts(dialog.m_hWnd).caption;
                laterCalls = platform::testing::CallsAfterTheFault();
            })
            .PressEscape();
        RunModal(dialog, user);
        EXPECT_TRUE(user.messageBoxes().empty());
        // A video width of 0 shows the picture size was never taken.
        EXPECT_EQ(dialog.m_videoWidth, 0);
        EXPECT_EQ(dialog.m_friendlyName, u"Front");
        EXPECT_EQ(caption, u"Front"); // the caption is set before the quiet steps
        EXPECT_EQ(laterCalls, std::vector<std::string> {});
    }
}

} // namespace
} // namespace camlark::test
