// Select Capture Device and the device switch behind it.
#include <map>

#include "resources/resource.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

using platform::testing::InjectFault;
using platform::testing::WindowFacts;

// Fixture with two helpers that queue steps on a ScriptedUser. Each test queues its steps first,
// then runs the dialog with RunModal and checks the values its Do steps captured after RunModal
// returns.
class SelectDeviceTest : public CamlarkTest {
protected:
    // Opens Select Capture Device, picks list entry `index` (-1: none) and confirms.
    static void Choose(ScriptedUser& user, int index) {
        // With index -1 the list selection is skipped, so OK is clicked with whatever the list
        // already shows as selected; the test that confirms with nothing selected relies on this.
        user.Command(ID_DEVICE_SELECT);
        if (index >= 0)
            user.SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, index);
        user.Click(IDD_SELECT_DEVICE, IDOK);
    }

    // Runs as a queued step, so the render statistics start from zero at that point in the script.
    // Frames waited for and checked afterwards then come from after the switch, not from the
    // camera shown before it.
    static void ResetPaints(ScriptedUser& user) {
        user.Do([] { platform::testing::ResetRenderStatistics(); });
    }
};

// Both cameras have the same name. Choosing entry 1 must show the second camera (blue, 320 x 240)
// rather than the first with that name, so the index chosen, not the name, decides the camera.
TEST_F(SelectDeviceTest, TwoCamerasWithOneNameShowTheOneChosen) {
    UseCameras({ Camera("Webcam", "red"), Camera("Webcam", "blue", 320, 240) });
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> listed;
    WindowFacts facts;
    // Waits for one frame first, so the switch starts from a running preview of the first camera.
    WaitForFrames(user, 1);
    user.Command(ID_DEVICE_SELECT)
        .Do([&] {
            // Read while Select Capture Device is the active window, before any entry is chosen.
            listed = platform::testing::ListBoxItems(
                ScriptedUser::ActiveWindow()->m_hWnd, IDC_DEVICE_LIST);
        })
        .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 1)
        .Click(IDD_SELECT_DEVICE, IDOK);
    // Resetting before the wait makes the painted colour checked below come from the newly chosen
    // camera only.
    ResetPaints(user);
    WaitForFrames(user);
    user.Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); }).PressEscape();
    RunModal(dialog, user);
    // Duplicate names are listed as they are, with neither entry dropped nor renamed.
    EXPECT_EQ(listed, (std::vector<std::u16string> { u"Webcam", u"Webcam" }));
    EXPECT_EQ(dialog.m_selectedDevice, 1);
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x0000FF);
    EXPECT_EQ(facts.caption, u"Webcam");
    EXPECT_EQ(facts.clientWidth, 320);
    EXPECT_EQ(facts.clientHeight, 240);
    // The main window must stay topmost after the switch resizes it to the new camera's 320 x 240.
    EXPECT_TRUE(facts.topmost);
    EXPECT_TRUE(user.messageBoxes().empty());
}

// The names are not in alphabetical order, so matching the list against them shows it keeps
// enumeration order instead of sorting.
TEST_F(SelectDeviceTest, EntriesKeepEnumerationOrderAndTheNthShowsTheNthCamera) {
    UseCameras({ Camera("Charlie", "red"), Camera("Alpha", "green"), Camera("Bravo", "blue") });
    // colours[i] is the colour of camera i as passed to UseCameras: red, green, blue.
    const long colours[] = { 0xFF0000, 0x00FF00, 0x0000FF };
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> listed;
    std::vector<long> shown;
    std::vector<std::u16string> captions;
    // Entries are chosen in the order 2, 1, 0, so shown[i] and captions[i] belong to camera 2 - i.
    // For example, the first pass chooses Bravo and expects blue, colours[2].
    for (int index : { 2, 1, 0 }) {
        Choose(user, index);
        ResetPaints(user);
        WaitForFrames(user);
        user.Do([&] {
            shown.push_back(PaintedCentreColour());
            captions.push_back(platform::testing::GetWindowFacts(dialog.m_hWnd).caption);
        });
    }
    // The list is opened once more only to read it. The first Escape closes it without a choice
    // and the second closes the main dialog.
    user.Command(ID_DEVICE_SELECT)
        .Do([&] {
            listed = platform::testing::ListBoxItems(
                ScriptedUser::ActiveWindow()->m_hWnd, IDC_DEVICE_LIST);
        })
        .PressEscape()
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(listed, (std::vector<std::u16string> { u"Charlie", u"Alpha", u"Bravo" }));
    ASSERT_EQ(shown.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_PRED2(ColoursNear, shown[i], colours[2 - i]) << i;
    EXPECT_EQ(captions, (std::vector<std::u16string> { u"Bravo", u"Alpha", u"Charlie" }));
}

// After switching to Second, confirming with no entry selected shows First (red), while
// m_selectedDevice stays -1 rather than becoming 0.
TEST_F(SelectDeviceTest, OkWithNothingSelectedShowsTheFirstCameraAndKeepsMinusOne) {
    UseCameras({ Camera("First", "red"), Camera("Second", "blue") });
    ScriptedUser user;
    CCaptureDialog dialog;
    // Switching to Second first means the red picture at the end proves a switch back to First,
    // not the untouched start-up preview.
    Choose(user, 1);
    WaitForFrames(user, 1);
    Choose(user, -1);
    ResetPaints(user);
    WaitForFrames(user);
    user.PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(dialog.m_selectedDevice, -1);
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0xFF0000);
}

// A double click on entry 1 neither confirms nor closes the dialog. Cancel then leaves device 0
// and its red picture in place.
TEST_F(SelectDeviceTest, CancelAndDoubleClickChangeNothing) {
    UseCameras({ Camera("First", "red"), Camera("Second", "blue") });
    ScriptedUser user;
    CCaptureDialog dialog;
    bool stillOpen = false;
    WaitForFrames(user, 1);
    user.Command(ID_DEVICE_SELECT)
        .DoubleClickListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 1)
        .Do([&] {
            // dynamic_cast yields null when the active window is not a CDialog, which leaves
            // stillOpen false.
            auto* active = dynamic_cast<CDialog*>(ScriptedUser::ActiveWindow());
            stillOpen = active && active->GetTemplateId() == IDD_SELECT_DEVICE;
        })
        .Click(IDD_SELECT_DEVICE, IDCANCEL);
    ResetPaints(user);
    WaitForFrames(user);
    user.PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dialog.m_selectedDevice, 0);
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0xFF0000);
}

// A refresh that finds no cameras leaves the list holding the names it showed before instead of
// emptying it.
TEST_F(SelectDeviceTest, RefreshWithEveryCameraGoneRefillsTheOldNames) {
    UseCameras({ Camera("First"), Camera("Second") });
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> before;
    std::vector<std::u16string> after;
    auto list = [] {
        return platform::testing::ListBoxItems(
            ScriptedUser::ActiveWindow()->m_hWnd, IDC_DEVICE_LIST);
    };
    user.Command(ID_DEVICE_SELECT)
        .Do([&] {
            before = list();
            // The cameras are removed inside the step, after the list was filled from two cameras,
            // so only the refresh sees the empty set.
            UseCameras({});
        })
        .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
        .Do([&] { after = list(); })
        .Click(IDD_SELECT_DEVICE, IDCANCEL)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(before, (std::vector<std::u16string> { u"First", u"Second" }));
    EXPECT_EQ(after, before);
}

// The first refresh lists the added camera and leaves no entry selected (-1). The second refresh
// fails in IEnumMoniker::Reset and shows its message, owned by the main window, while Select
// Capture Device stays open for the Cancel that follows. The test also expects m_friendlyName to
// be "Added" at the end.
TEST_F(SelectDeviceTest, RefreshShowsNewCamerasAndItsMessagesWhileTheDialogStaysOpen) {
    UseCameras({ Camera("First") });
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> after;
    int selection = 0;
    HWND mainWindow = nullptr;
    user.Command(ID_DEVICE_SELECT)
        .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 0)
        .Do([&] {
            mainWindow = dialog.m_hWnd;
            UseCameras({ Camera("First"), Camera("Added") });
        })
        .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
        .Do([&] {
            HWND select = ScriptedUser::ActiveWindow()->m_hWnd;
            after = platform::testing::ListBoxItems(select, IDC_DEVICE_LIST);
            selection = platform::testing::ListBoxSelection(select, IDC_DEVICE_LIST);
            // Injected only after the first refresh has been read, so only the second refresh
            // fails.
            platform::testing::InjectFault("IEnumMoniker::Reset", E_FAIL);
        })
        .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
        .Click(IDD_SELECT_DEVICE, IDCANCEL)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(after, (std::vector<std::u16string> { u"First", u"Added" }));
    EXPECT_EQ(selection, -1);
    ASSERT_EQ(ErrorTexts(user),
        std::vector<std::u16string> {
            u"The system can not reset the enumeration sequence to the beginning." });
    // The message box belongs to the main dialog's window, captured before the refresh, not to the
    // Select Capture Device window.
    EXPECT_EQ(user.messageBoxes()[0].owner, mainWindow);
    EXPECT_EQ(dialog.m_friendlyName, u"Added");
}

// With m_selectedDevice 2 and only one or two cameras present, the rebuild shows the skipping
// text, paints no frame and holds no device filter.
TEST_F(SelectDeviceTest, APositionBeyondTheCamerasLeftShowsTheSkippingText) {
    const char16_t* skipping
        = u"The system can not retrieve a specified number of items in the enumeration sequence.";
    for (int camerasLeft : { 1, 2 }) {
        SCOPED_TRACE(camerasLeft);
        UseCameras({ Camera("A"), Camera("B"), Camera("C") });
        ScriptedUser user;
        CCaptureDialog dialog;
        Choose(user, 0);
        user.Do([&] {
            std::vector<VirtualCamera> left = { Camera("A"), Camera("B") };
            // Shrinking to 1 keeps A and shrinking to 2 keeps A and B; position 2 lies beyond
            // either set.
            left.resize(static_cast<size_t>(camerasLeft));
            UseCameras(left);
            dialog.m_selectedDevice = 2;
            platform::testing::ResetRenderStatistics();
            dialog.RebuildPreviewGraph();
        });
        // The 300 wait gives frames time to be painted; framesPainted staying 0 shows that none
        // came after the reset.
        user.Wait(300).PressEscape();
        RunModal(dialog, user);
        EXPECT_EQ(ErrorTexts(user), std::vector<std::u16string> { skipping });
        EXPECT_EQ(platform::testing::GetRenderStatistics().framesPainted, 0);
        EXPECT_EQ(dialog.m_deviceFilter, nullptr);
    }
}

// The cameras change while the list is shown: the one chosen is found where it is now, or told
// gone while the picture shown before stays.
TEST_F(SelectDeviceTest, ACameraThatWentWhileListedIsToldAndThePictureShownStays) {
    // Each row gives the cameras left when OK is pressed, the message expected, and the colour,
    // caption and m_selectedDevice expected afterwards. Example: with only Back left, entry 1
    // (Back) is found at position 0, so it shows blue with no message and selected 0.
    struct Case {
        const char* name;
        std::vector<const char*> left; // the cameras there when OK is pressed
        const char16_t* told; // null: nothing
        long colour;
        const char16_t* caption;
        int32_t selected;
    } cases[] = {
        { "the chosen camera went", { "Front" }, u"The camera \"Back\" is no longer there.",
            0xFF0000, u"Front", 0 },
        { "a camera before it went", { "Back" }, nullptr, 0x0000FF, u"Back", 0 },
        { "every camera went", {}, u"The camera \"Back\" is no longer there.", 0xFF0000, u"Front",
            0 },
    };
    // Rows name the cameras, and this map turns each name into its camera: Front is red at 320 x
    // 240 and Back is blue at 160 x 120.
    const std::map<std::string, VirtualCamera> cameras {
        { "Front", Camera("Front", "red", 320, 240) },
        { "Back", Camera("Back", "blue", 160, 120) },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        UseCameras({ cameras.at("Front"), cameras.at("Back") });
        ScriptedUser user;
        CCaptureDialog dialog;
        WindowFacts facts;
        // Front's picture is running before the list opens; in the rows where Back is gone, that
        // picture must stay.
        WaitForFrames(user);
        user.Command(ID_DEVICE_SELECT)
            .Do([&] {
                std::vector<VirtualCamera> left;
                for (const char* name : row.left)
                    left.push_back(cameras.at(name));
                // The cameras change after the list was filled from both, so entry 1 still reads
                // Back when it is selected.
                UseCameras(left);
            })
            .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 1)
            .Click(IDD_SELECT_DEVICE, IDOK);
        ResetPaints(user);
        WaitForFrames(user);
        user.Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); }).PressEscape();
        RunModal(dialog, user);
        EXPECT_EQ(ErrorTexts(user),
            row.told ? std::vector<std::u16string> { row.told } : std::vector<std::u16string> {});
        EXPECT_PRED2(ColoursNear, PaintedCentreColour(), row.colour);
        EXPECT_EQ(facts.caption, row.caption);
        EXPECT_EQ(dialog.m_selectedDevice, row.selected);
    }
}

// With no camera present, the rebuild still creates the graph, sample grabber, preview builder and
// media control. It holds no device filter, shows no message, and leaves camera A released.
TEST_F(SelectDeviceTest, NoCameraLeftEndsTheSwitchSilently) {
    UseCameras({ Camera("A") });
    ScriptedUser user;
    CCaptureDialog dialog;
    bool graphMade = false;
    bool controlMade = false;
    bool deviceFilterHeld = true;
    // The members are read in the same step, right after the rebuild and before the dialog closes.
    user.Do([&] {
            UseCameras({});
            dialog.RebuildPreviewGraph();
            graphMade = dialog.m_graph && dialog.m_sampleGrabber && dialog.m_previewBuilder;
            controlMade = dialog.m_mediaControl != nullptr;
            deviceFilterHeld = dialog.m_deviceFilter != nullptr;
        })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_TRUE(graphMade);
    EXPECT_TRUE(controlMade);
    EXPECT_FALSE(deviceFilterHeld);
    EXPECT_FALSE(platform::testing::IsCameraHeld("A"));
}

// One injected failure: the call to fail, the argument that picks which call (a class id,
// interface or filter name), the occurrence passed with it to InjectFault, the HRESULT returned,
// and the message expected, or null for none.
struct SwitchFault {
    const char* call;
    std::u16string argument;
    int occurrence;
    HRESULT result;
    const char16_t* text; // null: quietly
};

// Each row fails one step of switching from camera A to camera B. The test checks the message
// shown or none, that no further switch calls follow, that the caption already reads B for the
// quiet rows, and that neither camera is left held.
TEST_F(SelectDeviceTest, EverySwitchStepThatFailsSaysSoOrEndsQuietly) {
    const SwitchFault cases[] = {
        { "CoCreateInstance", u"CLSID_FilterGraph", 0, E_FAIL,
            u"The system can not create an instance of the specified object class." },
        { "CoCreateInstance", u"CLSID_SampleGrabber", 0, CLASS_E_NOAGGREGATION,
            u"This class cannot be created as part of an aggregate." },
        { "QueryInterface", u"IID_ISampleGrabber", 0, E_NOINTERFACE,
            u"The ISampleGrabber interface is not supported." },
        { "ISampleGrabber::SetMediaType", u"", 0, E_FAIL,
            u"The system can not specify the media type for the connection on the input pin of the "
            u"Sample Grabber." },
        { "IGraphBuilder::AddFilter", u"Sample Grabber", 0, VFW_E_UNKNOWN_FILE_TYPE,
            u"The media type of this file was not recognized." },
        { "CoCreateInstance", u"CLSID_CaptureGraphBuilder2", 0, E_FAIL,
            u"The system can not create an instance of the specified object class." },
        { "ICaptureGraphBuilder2::SetFiltergraph", u"", 0, E_POINTER, u"NULL pointer argument." },
        { "QueryInterface", u"IID_IMediaControl", 0, E_NOINTERFACE,
            u"The IMediaControl interface is not supported." },
        { "CoCreateInstance", u"CLSID_SystemDeviceEnum", 0, REGDB_E_CLASSNOTREG,
            u"The specified class is not registered in the registration database, \nthe type of "
            u"server you requested in the "
            u"CLSCTX enumeration is not registered,\n or the values for the server types in the "
            u"registry are corrupt." },
        { "IEnumMoniker::Reset", u"", 0, E_FAIL,
            u"The system can not reset the enumeration sequence to the beginning." },
        { "IMoniker::BindToObject", u"", 0, E_FAIL,
            u"The system can not create an instance of IBaseFilter." },
        { "IGraphBuilder::AddFilter", u"Device Filter", 0, VFW_E_CANNOT_LOAD_SOURCE_FILTER,
            u"The source filter for this file could not be loaded." },
        { "IMoniker::BindToStorage", u"", 0, E_FAIL,
            u"The system can not create an instance of this filter, initialized for that codec." },
        { "CoCreateInstance", u"CLSID_VideoRenderer", 0, E_FAIL,
            u"The system can not create an instance of the specified object class." },
        { "IGraphBuilder::AddFilter", u"Video Renderer", 0, E_FAIL,
            u"The system can not add a source filter for a specified file to the filter graph." },
        { "QueryInterface", u"IID_IVideoWindow", 0, E_NOINTERFACE,
            u"The IVideoWindow interface is not supported." },
        { "IVideoWindow::get_Height", u"", 0, E_FAIL,
            u"The system can not retrieve the size of the video window." },
        { "IVideoWindow::get_Width", u"", 0, VFW_E_NOT_CONNECTED,
            u"The video renderer filter is not connected." },
        { "ISampleGrabber::GetConnectedMediaType", u"", 0, E_FAIL, nullptr },
        { "ISampleGrabber::SetBufferSamples", u"", 0, E_FAIL, nullptr },
        { "IVideoWindow::put_Owner", u"", 0, E_FAIL, nullptr },
        { "IVideoWindow::put_WindowStyle", u"", 0, E_FAIL, nullptr },
        { "IVideoWindow::SetWindowPosition", u"", 0, E_FAIL, nullptr },
        { "IVideoWindow::SetWindowForeground", u"", 0, E_FAIL, nullptr },
        { "IVideoWindow::put_Visible", u"", 0, E_FAIL, nullptr },
    };
    // Set once for every row; each row builds its own user and dialog.
    UseCameras({ Camera("A", "red"), Camera("B", "blue") });
    for (const SwitchFault& row : cases) {
        // The argument is narrowed character by character for the trace text, which serves for
        // these ASCII names.
        SCOPED_TRACE(
            row.call + std::string(" ") + std::string(row.argument.begin(), row.argument.end()));
        ScriptedUser user;
        CCaptureDialog dialog;
        std::vector<std::string> laterCalls;
        std::u16string caption;
        WaitForFrames(user, 1);
        user.Do([&] {
                // Clearing first keeps a fault from an earlier row out of this one. Clearing again
                // after the rebuild lets the dialog close without the fault.
                platform::testing::ClearFaults();
                platform::testing::InjectFault(
                    row.call, row.result, { row.argument, row.occurrence });
                // Index 1 is camera B, so the rebuild switches away from A.
                dialog.m_selectedDevice = 1;
                dialog.RebuildPreviewGraph();
                // Read straight after the rebuild in the same step, so the calls recorded are
                // those the switch made after the failure.
                laterCalls = platform::testing::CallsAfterTheFault();
                caption = platform::testing::GetWindowFacts(dialog.m_hWnd).caption;
                platform::testing::ClearFaults();
            })
            .PressEscape();
        RunModal(dialog, user);
        std::vector<std::u16string> expected;
        if (row.text)
            expected.push_back(row.text);
        EXPECT_EQ(ErrorTexts(user), expected);
        EXPECT_EQ(laterCalls, std::vector<std::string> {}); // the switch stopped there
        if (!row.text) {
            EXPECT_EQ(caption, u"B"); // the caption is set before the quiet steps
        }
        EXPECT_FALSE(platform::testing::IsCameraHeld("A"));
        EXPECT_FALSE(platform::testing::IsCameraHeld("B"));
    }
}

// The properties report shows empty names, 0 x 0 and no Format or Frame Rate lines before any
// camera is shown. Once a camera is shown, the report adds that camera's format and frame rate.
TEST_F(SelectDeviceTest, PropertiesReportDescribesWhatTheDialogKnows) {
    const char16_t* before = u"FriendlyName: \nDeviceName: \nScreen Size: 0 x 0\nSound: no sound";
    // After the three lines, the mode of the camera shown.
    const char16_t* shown
        = u"FriendlyName: Front\nDeviceName: Test camera Front\nScreen Size: 640 x "
          u"480\nFormat: YUYV 4:2:2\nFrame Rate: 30 fps\nSound: no sound";
    const char16_t* refreshed
        = u"FriendlyName: Last\nDeviceName: Test camera Last\nScreen Size: "
          u"640 x 480\nFormat: YUYV 4:2:2\nFrame Rate: 30 fps\nSound: no sound";
    {
        // Runs before any UseCameras call in this test; the single report shows as an OK-only box
        // with the Camlark caption.
        ScriptedUser user;
        CCaptureDialog dialog;
        user.Command(ID_DEVICE_PROPERTIES).PressEscape();
        RunModal(dialog, user);
        EXPECT_EQ(ErrorTexts(user), std::vector<std::u16string> { before });
        ASSERT_EQ(user.messageBoxes().size(), 1u);
        EXPECT_EQ(user.messageBoxes()[0].caption, u"Camlark");
        EXPECT_EQ(user.messageBoxes()[0].type, MB_OK);
    }
    UseCameras({ Camera("Front", "red", 640, 480), Camera("Last", "blue", 320, 240) });
    ScriptedUser user;
    CCaptureDialog dialog;
    // RefreshDeviceList between the two reports makes the second one name Last. Its size stays 640
    // x 480, Front's mode, rather than Last's 320 x 240, because Front is still the camera shown.
    user.Command(ID_DEVICE_PROPERTIES)
        .Do([&] { dialog.RefreshDeviceList(); })
        .Command(ID_DEVICE_PROPERTIES)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(ErrorTexts(user), (std::vector<std::u16string> { shown, refreshed }));
}

} // namespace
} // namespace camlark::test
