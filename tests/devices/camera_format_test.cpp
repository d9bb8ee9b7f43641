// Device › Format on emulated UVC cameras and virtual cameras: every mode listed can be chosen and
// the frames then come in it, a mode the driver refuses is told and the old one goes on, and a
// take has one mode.
#include <chrono>
#include <cstdlib>

#include "platform/com/utf8.h"
#include "platform/testing/v4l2_emulator/emulated_v4l2_cameras.h"
#include "resources/resource.h"
#include "tests/devices/machine_cameras_test.h"
#include "tests/support/avi_probe.h"

namespace camlark::test {
namespace {

using platform::testing::EmulatedV4l2Cameras;

struct ModeSeen {
    std::u16string text;
    long frames = 0;
    int ms = 0; // how long the frames are counted for
    std::chrono::steady_clock::time_point countedFrom;
    double countedMs = 0; // how long they were counted for, which a loaded machine makes longer
    int snapshotWidth = 0;
    int snapshotHeight = 0;
    platform::testing::WindowFacts facts;
};

class CameraFormatTest : public MachineCamerasTest {
protected:
    static std::vector<std::u16string> ListedModes() {
        return platform::testing::ListBoxItems(
            ScriptedUser::ActiveWindow()->m_hWnd, IDC_FORMAT_LIST);
    }
    // Opens Device › Format, picks list entry `index` and confirms with Return.
    static ScriptedUser& ChooseMode(ScriptedUser& user, int index) {
        return user.Command(ID_DEVICE_FORMAT)
            .SelectListItem(IDD_FORMAT, IDC_FORMAT_LIST, index)
            .PressEnter();
    }
    static ScriptedUser& ResetPaints(ScriptedUser& user) {
        return user.Do([] { platform::testing::ResetRenderStatistics(); });
    }
    // The frames a second a line of the list names: "..., 30 fps".
    static double RateOf(const std::u16string& text) {
        const size_t comma = text.rfind(u", ");
        return std::stod(std::string(text.begin() + long(comma) + 2, text.end() - 4));
    }
    static std::pair<int, int> SizeOf(const std::u16string& text) {
        const size_t first = text.find(u", ");
        const std::string rest(text.begin() + long(first) + 2, text.end());
        return { std::stoi(rest), std::stoi(rest.substr(rest.find(" x ") + 3)) };
    }
};

TEST_F(CameraFormatTest, EveryModeOfTheCameraCanBeChosenAndItsFramesComeInThatSizeAndRate) {
    RequireEmulator();
    EmulatedV4l2Cameras emulated("card=Modes Webcam,colour=00FF00,"
                                 "yuyv=640x480@30/15 1280x720@10,"
                                 "mjpeg=640x480@30 1280x720@30/15 1920x1080@30");
    const std::vector<std::u16string> expected = {
        u"YUYV 4:2:2, 640 x 480, 30 fps",
        u"YUYV 4:2:2, 640 x 480, 15 fps",
        u"YUYV 4:2:2, 1280 x 720, 10 fps",
        u"MJPEG, 640 x 480, 30 fps",
        u"MJPEG, 1280 x 720, 30 fps",
        u"MJPEG, 1280 x 720, 15 fps",
        u"MJPEG, 1920 x 1080, 30 fps",
    };
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> listed;
    std::vector<ModeSeen> seen(expected.size());
    WaitForFrames(user);
    user.Command(ID_DEVICE_FORMAT).Do([&] { listed = ListedModes(); }).PressEscape();
    // Last to first, so that every choice is a change.
    for (int index = int(expected.size()) - 1; index >= 0; --index) {
        ModeSeen& mode = seen[size_t(index)];
        // Enough time for about 60 frames, so that one frame more or less is within 2 %.
        mode.ms = int(60000 / RateOf(expected[size_t(index)]));
        ChooseMode(user, index);
        WaitForFrames(user);
        // Frames the new mode's first moments left queued on a busy machine arrive in a burst:
        // they are let through before the count starts.
        ResetPaints(user).Wait(250);
        ResetPaints(user)
            .Do([&] { mode.countedFrom = std::chrono::steady_clock::now(); })
            .Wait(mode.ms)
            .Do([&] {
                mode.frames = platform::testing::GetRenderStatistics().framesArrived;
                mode.countedMs = std::chrono::duration<double, std::milli>(
                    std::chrono::steady_clock::now() - mode.countedFrom)
                                     .count();
                mode.facts = platform::testing::GetWindowFacts(dialog.m_hWnd);
            });
        user.AnswerSaveDialog(PathOf("mode" + std::to_string(index)))
            .Command(ID_CAPTURE_SNAPSHOT)
            .Do([&, index] {
                const QImage shot = Shot("mode" + std::to_string(index));
                mode.snapshotWidth = shot.width();
                mode.snapshotHeight = shot.height();
            });
    }
    user.PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.failures().empty());
    EXPECT_TRUE(user.messageBoxes().empty()) << platform::Utf16ToUtf8(Texts(user).front());
    ASSERT_EQ(listed, expected);
    for (size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(platform::Utf16ToUtf8(expected[index]));
        const auto [width, height] = SizeOf(expected[index]);
        const ModeSeen& mode = seen[index];
        EXPECT_EQ(mode.snapshotWidth, width);
        EXPECT_EQ(mode.snapshotHeight, height);
        const double fps = mode.frames * 1000.0 / mode.countedMs;
        EXPECT_NEAR(fps, RateOf(expected[index]), RateOf(expected[index]) * 0.05);
        // Placed as at start-up: the corner, on top, the picture's size, within the screen.
        EXPECT_EQ(mode.facts.x, 0);
        EXPECT_EQ(mode.facts.y, 0);
        EXPECT_TRUE(mode.facts.topmost);
        EXPECT_EQ(std::make_pair(mode.facts.width, mode.facts.height), ShownSize(width, height));
    }
}

TEST_F(CameraFormatTest, AModeTheCameraRefusesIsToldWithTheDriversReasonAndTheOldModeGoesOn) {
    RequireEmulator();
    EmulatedV4l2Cameras emulated(
        "card=Stalling "
        "Webcam,colour=0000FF,yuyv=640x480@30,mjpeg=1280x720@30,refuse=MJPG:1280x720");
    ScriptedUser user;
    CCaptureDialog dialog;
    long arrived = 0;
    int shotWidth = 0;
    WaitForFrames(user);
    ChooseMode(user, 1);
    ResetPaints(user);
    WaitForFrames(user);
    user.Wait(1000)
        .Do([&] { arrived = platform::testing::GetRenderStatistics().framesArrived; })
        .AnswerSaveDialog(PathOf("kept"))
        .Command(ID_CAPTURE_SNAPSHOT)
        .Do([&] { shotWidth = Shot("kept").width(); })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(ErrorTexts(user),
        (std::vector<std::u16string> {
            u"The camera refused MJPEG, 1280 x 720, 30 fps: Input/output error.\n"
            u"It goes on in YUYV 4:2:2, 640 x 480, 30 fps." }));
    EXPECT_GT(arrived, 20) << "the old mode runs again";
    EXPECT_EQ(shotWidth, 640);
}

TEST_F(CameraFormatTest, FormatIsGreyedWhileRecordingAndATakeAfterAModeChangeHasTheNewSize) {
    setenv("CAMLARK_VIRTUAL_CAMERAS",
        "name=Desk Camera,pattern=ball,modes=YUYV:320x240@30,MJPG:640x360@30", 1);
    ScriptedUser user;
    CCaptureDialog dialog;
    UINT before = 0;
    UINT whileRecording = 0;
    UINT after = 0;
    WaitForFrames(user);
    user.Do([&] { before = MenuState(dialog, ID_DEVICE_FORMAT); })
        .Command(ID_CAPTURE_START)
        .Wait(300)
        .Do([&] { whileRecording = MenuState(dialog, ID_DEVICE_FORMAT); })
        .AnswerSaveDialog(PathOf("first"))
        .Command(ID_CAPTURE_STOP)
        .Do([&] { after = MenuState(dialog, ID_DEVICE_FORMAT); });
    ChooseMode(user, 1);
    WaitForFrames(user);
    user.Command(ID_DEVICE_PROPERTIES)
        .Command(ID_CAPTURE_START)
        .Wait(1000)
        .AnswerSaveDialog(PathOf("second"))
        .Command(ID_CAPTURE_STOP)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(before, UINT(MF_ENABLED));
    EXPECT_EQ(whileRecording, UINT(MF_GRAYED));
    EXPECT_EQ(after, UINT(MF_ENABLED));
    EXPECT_EQ(ErrorTexts(user),
        (std::vector<std::u16string> {
            u"FriendlyName: Desk Camera\nDeviceName: Camlark virtual camera\nScreen Size: 640 x "
            u"360\nFormat: MJPEG\nFrame Rate: 30 fps\nSound: no sound" }));
    const ProbedVideo first = ProbeVideo(folder_ / "first.avi");
    EXPECT_EQ(first.width, 320);
    EXPECT_EQ(first.height, 240);
    const ProbedVideo second = ProbeVideo(folder_ / "second.avi");
    EXPECT_EQ(second.codec, "mjpeg");
    EXPECT_EQ(second.width, 640);
    EXPECT_EQ(second.height, 360);
    EXPECT_GT(second.frames, 15);
}

} // namespace
} // namespace camlark::test
