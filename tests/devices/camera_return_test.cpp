// Cameras that come and go while Camlark runs, on emulated UVC cameras whose unplug and plug look
// to the program as a kernel's do: the nodes and their by-id and by-path links vanish and return,
// and the program's own watch on /dev sees it.
#include <linux/videodev2.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "devices/camera_settings_layout.h"
#include "resources/resource.h"
#include "tests/devices/machine_cameras_test.h"
#include "tests/support/avi_probe.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using platform::testing::EmulatedV4l2Cameras;

const std::string kWebcam = "card=Camlark HD Webcam,by-id=usb-Camlark_HD_Webcam_SN01,serial=SN01,"
                            "yuyv=640x480@30";
const std::string kFirstPort = ",bus=usb-0000:00:14.0-1,by-path=pci-0000:00:14.0-usb-0:1:1.0";
const std::string kOtherPort = ",bus=usb-0000:00:14.0-4,by-path=pci-0000:00:14.0-usb-0:4:1.0";
constexpr int kPlugWaitMs = 5000;

class CameraReturnTest : public MachineCamerasTest {
protected:
    void SetUp() override {
        MachineCamerasTest::SetUp();
        RequireEmulator();
    }
    static std::vector<std::u16string> Listed() {
        return platform::testing::ListBoxItems(
            ScriptedUser::ActiveWindow()->m_hWnd, IDC_DEVICE_LIST);
    }
    static void ResetPaints(ScriptedUser& user) {
        user.Do([] { platform::testing::ResetRenderStatistics(); });
    }
    // Snapshots a second apart until one differs from the first: the emulated camera's block
    // moves while the picture runs (and may be back at its place after a second).
    void ShootUntilMoved(ScriptedUser& user, CCaptureDialog& dialog) {
        user.Do([&] { dialog.SaveSnapshot(PathOf("first.bmp").c_str()); })
            .Wait(1000)
            .WaitUntil(
                [&] {
                    dialog.SaveSnapshot(PathOf("later.bmp").c_str());
                    const QImage first = Shot("first");
                    const QImage later = Shot("later");
                    moved_ = !first.isNull() && !later.isNull() && first != later;
                    return moved_;
                },
                3000);
    }

    bool moved_ = false;
};

LONG ControlValue(CCaptureDialog& dialog, LONG id) {
    IAMCameraControlSet* set = nullptr;
    LONG value = -1000;
    if (dialog.m_deviceFilter
        && dialog.m_deviceFilter->QueryInterface(
               IID_IAMCameraControlSet, reinterpret_cast<void**>(&set))
            == S_OK) {
        set->Get(id, &value);
        set->Release();
    }
    return value;
}

struct PlugBack {
    const char* where;
    std::string cameras;
    int pluggedBack; // the capture node the camera comes back as
};

// The user answers the box that told the loss and plugs the camera in again, at its port or at
// another (another bus, node and by-path link; the same by-id link): the picture runs again by
// itself, in the window's size of start-up, with the brightness kept for the camera, which is
// back at its defaults.
TEST_F(CameraReturnTest, ThePictureComesBackWithItsKeptBrightnessWhenTheCameraIsPluggedInAgain) {
    const PlugBack rows[] = {
        { "at its port", kWebcam + kFirstPort, 0 },
        { "at another port", kWebcam + kFirstPort + ";" + kWebcam + kOtherPort, 2 },
    };
    for (const PlugBack& row : rows) {
        SCOPED_TRACE(row.where);
        EmulatedV4l2Cameras emulated(row.cameras);
        if (row.pluggedBack != 0)
            emulated.Unplug(row.pluggedBack);
        moved_ = false;
        ScriptedUser user;
        CCaptureDialog dialog;
        LONG brightness = 0;
        platform::testing::WindowFacts facts;
        WaitForFrames(user);
        user.Command(ID_DEVICE_SETTINGS)
            .MoveSlider(IDD_CAMERA_SETTINGS, SettingsControlId(0), 20)
            .Do([&] { emulated.Unplug(0); })
            .WaitUntil([&] { return !user.messageBoxes().empty(); }, kPlugWaitMs)
            .Do([&] { emulated.Replug(row.pluggedBack); });
        ResetPaints(user);
        WaitForFrames(user);
        ShootUntilMoved(user, dialog);
        user.Do([&] {
                brightness = ControlValue(dialog, V4L2_CID_BRIGHTNESS);
                facts = platform::testing::GetWindowFacts(dialog.m_hWnd);
            })
            .PressEscape();
        RunModal(dialog, user);
        const std::vector<std::u16string> told = Texts(user);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].rfind(u"The camera \"Camlark HD Webcam\" has stopped working.", 0), 0u);
        EXPECT_TRUE(moved_) << "the picture runs again";
        EXPECT_EQ(brightness, 20);
        EXPECT_EQ(facts.caption, u"Camlark HD Webcam");
        EXPECT_EQ(std::make_pair(facts.width, facts.height), ShownSize(640, 480));
    }
}

// The user leaves the box that told the loss open and plugs the camera in again meanwhile: the box
// goes by itself, as if answered with OK, and the picture runs.
TEST_F(CameraReturnTest, TheBoxThatToldTheLossGoesWhenTheCameraIsPluggedInAgain) {
    using Clock = std::chrono::steady_clock;
    EmulatedV4l2Cameras emulated(kWebcam + kFirstPort);
    ScriptedUser user;
    CCaptureDialog dialog;
    std::optional<Clock::time_point> boxOpened;
    bool lossToldAfter = true;
    // Released after 20 s, a box that stays fails the test instead of holding it up for good.
    user.HoldUntil([&] {
        if (!boxOpened) {
            boxOpened = Clock::now();
            emulated.Replug(0);
        }
        return Clock::now() - *boxOpened > std::chrono::seconds(20);
    });
    WaitForFrames(user);
    user.Do([&] { emulated.Unplug(0); })
        .WaitUntil([&] { return !user.messageBoxes().empty(); }, kPlugWaitMs)
        .Do([&] { lossToldAfter = dialog.m_cameraLossTold; });
    ResetPaints(user);
    WaitForFrames(user);
    ShootUntilMoved(user, dialog);
    user.PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.failures().empty());
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    const platform::testing::MessageBoxRecord& told = user.messageBoxes()[0];
    EXPECT_EQ(told.text.rfind(u"The camera \"Camlark HD Webcam\" has stopped working.", 0), 0u);
    EXPECT_EQ(told.endedWith, IDOK) << "the box went without the user's answer";
    EXPECT_FALSE(lossToldAfter);
    EXPECT_TRUE(moved_) << "the picture runs again";
}

TEST_F(CameraReturnTest, AProgramStartedWithoutACameraShowsTheFirstOneThatIsPluggedIn) {
    EmulatedV4l2Cameras emulated(kWebcam + kFirstPort);
    emulated.Unplug(0);
    ScriptedUser user;
    CCaptureDialog dialog;
    INT_PTR namesBefore = -1;
    platform::testing::WindowFacts facts;
    user.Wait(300).Do([&] {
        namesBefore = dialog.m_deviceNames.GetSize();
        emulated.Replug(0);
    });
    WaitForFrames(user);
    ShootUntilMoved(user, dialog);
    user.Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); }).PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(namesBefore, 0);
    ASSERT_EQ(dialog.m_deviceNames.GetSize(), 1);
    EXPECT_EQ(dialog.m_deviceNames[0], u"Camlark HD Webcam");
    EXPECT_EQ(facts.caption, u"Camlark HD Webcam");
    EXPECT_EQ(std::make_pair(facts.width, facts.height), ShownSize(640, 480));
    EXPECT_TRUE(facts.topmost);
    EXPECT_TRUE(moved_);
}

// The take the unplug ended stays as it was, finished and waiting to be saved; the picture runs
// again, and nothing records by itself.
TEST_F(CameraReturnTest, ATakeTheUnplugEndedStaysUnsavedAndWholeWhileThePictureComesBack) {
    EmulatedV4l2Cameras emulated(kWebcam + kFirstPort);
    ScriptedUser user;
    CCaptureDialog dialog;
    std::uintmax_t sizeAtUnplug = 0, sizeAfter = 0;
    bool recordingAfter = true, unsavedAfter = false;
    UINT startAfter = 0, stopAfter = 0;
    ::testing::AssertionResult whole = ::testing::AssertionFailure();
    WaitForFrames(user);
    user.Command(ID_CAPTURE_START)
        .Wait(1000)
        .Do([&] { emulated.Unplug(0); })
        .WaitUntil([&] { return !user.messageBoxes().empty(); }, kPlugWaitMs)
        .Do([&] {
            sizeAtUnplug = fs::file_size(TakeOf(dialog));
            emulated.Replug(0);
        });
    ResetPaints(user);
    WaitForFrames(user);
    ShootUntilMoved(user, dialog);
    user.Do([&] {
            sizeAfter = fs::file_size(TakeOf(dialog));
            recordingAfter = dialog.m_captureFile.IsRecording();
            unsavedAfter = dialog.m_captureFile.IsUnsaved();
            startAfter = MenuState(dialog, ID_CAPTURE_START);
            stopAfter = MenuState(dialog, ID_CAPTURE_STOP);
            whole = IsFinishedAvi(TakeOf(dialog), 10);
        })
        .PressEscape();
    RunModal(dialog, user);
    ASSERT_EQ(Texts(user).size(), 1u);
    EXPECT_NE(Texts(user)[0].find(u"The recording so far is kept"), std::u16string::npos);
    EXPECT_TRUE(moved_) << "the picture runs again";
    EXPECT_TRUE(whole);
    EXPECT_EQ(sizeAfter, sizeAtUnplug) << "nothing records after the camera came back";
    EXPECT_FALSE(recordingAfter);
    EXPECT_TRUE(unsavedAfter);
    EXPECT_EQ(startAfter, MF_ENABLED);
    EXPECT_EQ(stopAfter, MF_ENABLED);
}

// A camera plugged in while Select Capture Device is open gets its line without a Refresh, and
// goes again when it is unplugged; the line the user selected stays selected, and the camera shown
// is not switched.
TEST_F(CameraReturnTest, SelectCaptureDevicesListFollowsTheCamerasPluggedInAndOut) {
    EmulatedV4l2Cameras emulated("card=Camlark Side Webcam,colour=FF0000;"
                                 "card=Camlark Front Webcam,colour=0000FF");
    emulated.Unplug(0);
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> before, plugged, unplugged;
    int selectedAfterPlug = -1;
    std::u16string captionMeanwhile;
    WaitForFrames(user);
    const auto listHas = [](size_t lines) { return [lines] { return Listed().size() == lines; }; };
    user.Command(ID_DEVICE_SELECT)
        .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 0)
        .Do([&] {
            before = Listed();
            emulated.Replug(0);
        })
        .WaitUntil(listHas(2), kPlugWaitMs)
        .Do([&] {
            plugged = Listed();
            selectedAfterPlug = platform::testing::ListBoxSelection(
                ScriptedUser::ActiveWindow()->m_hWnd, IDC_DEVICE_LIST);
            captionMeanwhile = platform::testing::GetWindowFacts(dialog.m_hWnd).caption;
            emulated.Unplug(0);
        })
        .WaitUntil(listHas(1), kPlugWaitMs)
        .Do([&] { unplugged = Listed(); })
        .Click(IDD_SELECT_DEVICE, IDCANCEL)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(before, std::vector<std::u16string> { u"Camlark Front Webcam" });
    EXPECT_EQ(
        plugged, (std::vector<std::u16string> { u"Camlark Side Webcam", u"Camlark Front Webcam" }));
    EXPECT_EQ(selectedAfterPlug, 1) << "the Front Webcam's line stays selected";
    EXPECT_EQ(unplugged, std::vector<std::u16string> { u"Camlark Front Webcam" });
    EXPECT_EQ(captionMeanwhile, u"Camlark Front Webcam");
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x0000FF);
}

} // namespace
} // namespace camlark::test
