// Camlark on emulated UVC cameras: the program's own V4L2 code and GStreamer's v4l2src find,
// preview, snapshot and record them as they would real ones, and live through a busy camera, an
// unplug and a flaky stream.
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/testing/v4l2_emulator/emulated_v4l2_cameras.h"
#include "resources/resource.h"
#include "tests/support/avi_probe.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using platform::testing::EmulatedV4l2Cameras;

class EmulatedCameraTest : public CamlarkTest {
protected:
    void SetUp() override {
        CamlarkTest::SetUp();
        if (!platform::testing::IsV4l2EmulatorLoaded())
            GTEST_SKIP() << "the V4L2 emulator is not preloaded";
        // The machine's cameras, which here are only the emulated ones.
        platform::testing::ResetCameras();
        // Cleared after the base set-up, so the variable is unset for every test in this fixture.
        unsetenv("CAMLARK_VIRTUAL_CAMERAS");
    }

    // Reads the device list box of whichever window is active, so it is only meaningful while
    // Select Capture Device is open.
    static std::vector<std::u16string> Listed() {
        return platform::testing::ListBoxItems(
            ScriptedUser::ActiveWindow()->m_hWnd, IDC_DEVICE_LIST);
    }
    // Opens Select Capture Device, picks list entry `index` and confirms.
    static ScriptedUser& Choose(ScriptedUser& user, int index) {
        return user.Command(ID_DEVICE_SELECT)
            .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, index)
            .Click(IDD_SELECT_DEVICE, IDOK);
    }
    // Queued as a script step, so the counters reset at that point in the run and not when the
    // test builds the script; later counts cover only what came after it.
    static void ResetPaints(ScriptedUser& user) {
        user.Do([] { platform::testing::ResetRenderStatistics(); });
    }
};

TEST_F(EmulatedCameraTest, ListsTheCamerasByCardNameAndPreviewsTheFirstInItsCurrentMode) {
    // Cameras are separated by ';' and each is described by comma-separated key=value fields.
    EmulatedV4l2Cameras emulated("card=Camlark HD Webcam,colour=0000FF;"
                                 "card=Camlark Rear Webcam,colour=FF0000,by-path=none");
    ScriptedUser user;
    CCaptureDialog dialog;
    platform::testing::WindowFacts facts;
    WaitForFrames(user);
    user.Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); }).PressEscape();
    RunModal(dialog, user);
    ASSERT_EQ(dialog.m_deviceNames.GetSize(), 2);
    EXPECT_EQ(dialog.m_deviceNames[0], u"Camlark HD Webcam");
    EXPECT_EQ(dialog.m_deviceNames[1], u"Camlark Rear Webcam");
    EXPECT_EQ(facts.caption, u"Camlark HD Webcam");
    EXPECT_EQ(facts.clientWidth, 640);
    EXPECT_EQ(facts.clientHeight, 480);
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x0000FF);
    EXPECT_TRUE(user.messageBoxes().empty());
}

TEST_F(EmulatedCameraTest, ASlowRawCameraPreviewsInMjpegAndItsSnapshotAndRecordingAreRight) {
    // Raw 1280x720 runs at 10 frames a second; the camera's MJPEG of that size at 30.
    EmulatedV4l2Cameras emulated("card=Camlark 720p Webcam,current=YUYV:1280x720,colour=FF0000");
    ScriptedUser user;
    CCaptureDialog dialog;
    long arrivedInTwoSeconds = 0;
    WaitForFrames(user);
    ResetPaints(user);
    // AnswerSaveDialog is queued ahead of the command that opens the save dialog, so the answer is
    // ready when it appears; the snapshot and the recording each get their own file name.
    user.Wait(2000)
        .Do([&] { arrivedInTwoSeconds = platform::testing::GetRenderStatistics().framesArrived; })
        .AnswerSaveDialog(PathOf("shot"))
        .Command(ID_CAPTURE_SNAPSHOT)
        .Command(ID_CAPTURE_START)
        .Wait(2000)
        .AnswerSaveDialog(PathOf("clip"))
        .Command(ID_CAPTURE_STOP)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.messageBoxes().empty());
    // Over two seconds, more than 25 frames is only reachable at the MJPEG rate of 30 a second,
    // not the raw rate of 10.
    EXPECT_GT(arrivedInTwoSeconds, 25) << "raw frames would come at 10 a second";

    // The snapshot is looked for as shot.bmp although the save dialog was answered with "shot".
    QImage shot(QString::fromStdString((folder_ / "shot.bmp").string()));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 1280);
    EXPECT_EQ(shot.height(), 720);
    // Below the block that moves along the top edge.
    EXPECT_PRED2(ColoursNear, long(shot.pixel(640, 400) & 0xFFFFFF), 0xFF0000);

    const ProbedVideo probed = ProbeVideo(folder_ / "clip.avi");
    EXPECT_EQ(probed.codec, "mjpeg");
    EXPECT_EQ(probed.width, 1280);
    EXPECT_EQ(probed.height, 720);
    // More than 30 frames over roughly two seconds of recording again rules out the raw rate.
    EXPECT_GT(probed.frames, 30);
}

TEST_F(EmulatedCameraTest, A1080pMjpegCameraPreviewsItsFullSize) {
    EmulatedV4l2Cameras emulated("card=Camlark 1080p Webcam,current=MJPG:1920x1080,colour=00FF00");
    ScriptedUser user;
    CCaptureDialog dialog;
    platform::testing::WindowFacts facts;
    long arrivedInTwoSeconds = 0;
    WaitForFrames(user);
    ResetPaints(user);
    user.Wait(2000)
        .Do([&] {
            arrivedInTwoSeconds = platform::testing::GetRenderStatistics().framesArrived;
            facts = platform::testing::GetWindowFacts(dialog.m_hWnd);
        })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(dialog.m_videoWidth, 1920);
    EXPECT_EQ(dialog.m_videoHeight, 1080);
    // The window is never larger than the screen: a larger picture is scaled to fit it.
    EXPECT_EQ(std::make_pair(facts.width, facts.height), ShownSize(1920, 1080));
    EXPECT_GT(arrivedInTwoSeconds, 25);
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x00FF00);
    EXPECT_TRUE(user.messageBoxes().empty());
}

TEST_F(EmulatedCameraTest, CorruptJpegFramesAreSkippedWhileThePreviewGoesOn) {
    EmulatedV4l2Cameras emulated(
        "card=Camlark Flaky Webcam,current=MJPG:640x480,colour=00FF00,corrupt=3,broken=7");
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<long> centres;
    WaitForFrames(user);
    // Ten separate samples, each taken after fresh frames, so a single bad frame painted at any
    // point would show up in one of them.
    for (int sample = 0; sample < 10; ++sample) {
        ResetPaints(user);
        WaitForFrames(user, 2);
        user.Do([&] { centres.push_back(PaintedCentreColour()); });
    }
    user.PressEscape();
    RunModal(dialog, user);
    ASSERT_EQ(centres.size(), 10u);
    for (long centre : centres)
        EXPECT_PRED2(ColoursNear, centre, 0x00FF00) << "a half-grey frame was painted";
    // Skipping a bad frame raises no message box.
    EXPECT_TRUE(user.messageBoxes().empty());
}

TEST_F(EmulatedCameraTest, ACameraAnotherProcessStreamsIsNamedAsInUseAtStartUp) {
    EmulatedV4l2Cameras emulated("card=Camlark Shared Webcam");
    // The other process holds the camera before the dialog starts.
    ASSERT_TRUE(emulated.StreamInAnotherProcess("/dev/video0"));
    ScriptedUser user;
    CCaptureDialog dialog;
    // The device is still listed, but no frame is ever painted and exactly one message names it.
    user.Wait(300).PressEscape();
    RunModal(dialog, user);
    ASSERT_EQ(dialog.m_deviceNames.GetSize(), 1);
    EXPECT_EQ(dialog.m_deviceNames[0], u"Camlark Shared Webcam");
    EXPECT_EQ(platform::testing::GetRenderStatistics().framesPainted, 0);
    EXPECT_EQ(Texts(user),
        (std::vector<std::u16string> {
            u"The camera \"Camlark Shared Webcam\" is in use by another program." }));
}

TEST_F(EmulatedCameraTest, SwitchingToACameraInUseNamesItAndItCanBeChosenOnceFree) {
    EmulatedV4l2Cameras emulated(
        "card=Camlark Desk Webcam,colour=0000FF;card=Camlark Shared Webcam,colour=FF0000");
    ASSERT_TRUE(emulated.StreamInAnotherProcess("/dev/video2"));
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    // The first Choose fails while the camera is busy; only then is the other process ended, so
    // the second Choose of the same entry must succeed.
    Choose(user, 1).Do([&] { emulated.EndOtherProcess(); });
    Choose(user, 1);
    ResetPaints(user);
    WaitForFrames(user);
    user.PressEscape();
    RunModal(dialog, user);
    // One message in all: the second choice, made once the camera was free, says nothing.
    EXPECT_EQ(Texts(user),
        (std::vector<std::u16string> {
            u"The camera \"Camlark Shared Webcam\" is in use by another program." }));
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0xFF0000);
}

// A camera the user may not open (outside the group that owns its nodes) is listed by its card
// name, and starting on it tells which group to join, whatever the group is.
TEST_F(EmulatedCameraTest, ACameraTheUserMayNotOpenIsListedAndTellsTheGroupAtStartUp) {
    for (const char* group : { "video", "plugdev" }) {
        SCOPED_TRACE(group);
        EmulatedV4l2Cameras emulated(
            std::string("card=Camlark Locked Webcam,denied=1,group=") + group);
        ScriptedUser user;
        CCaptureDialog dialog;
        user.Wait(300).PressEscape();
        RunModal(dialog, user);
        ASSERT_EQ(dialog.m_deviceNames.GetSize(), 1); // the metadata node is not listed
        EXPECT_EQ(dialog.m_deviceNames[0], u"Camlark Locked Webcam");
        EXPECT_EQ(platform::testing::GetRenderStatistics().framesPainted, 0);
        EXPECT_EQ(Texts(user),
            (std::vector<std::u16string> { u"Permission denied opening /dev/video0: add yourself "
                                           u"to the group "
                + CString::FromUtf8(group).str() + u" (or ask the administrator)" }));
    }
}

// With a camera the user may open, that one is shown at start; the locked one comes after it in
// the list, and choosing it tells its node and group while the window stays up.
TEST_F(EmulatedCameraTest, ChoosingACameraTheUserMayNotOpenTellsItsNodeAndGroup) {
    EmulatedV4l2Cameras emulated("card=Camlark Locked Webcam,denied=1,group=video;"
                                 "card=Camlark Desk Webcam,colour=0000FF");
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> listed;
    WaitForFrames(user);
    // The list is captured while Select Capture Device is open; entry 1 is the locked camera,
    // because the openable one is listed first.
    user.Command(ID_DEVICE_SELECT)
        .Do([&] { listed = Listed(); })
        .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 1)
        .Click(IDD_SELECT_DEVICE, IDOK)
        .Wait(300)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(
        listed, (std::vector<std::u16string> { u"Camlark Desk Webcam", u"Camlark Locked Webcam" }));
    EXPECT_EQ(Texts(user),
        (std::vector<std::u16string> { u"Permission denied opening /dev/video0: add yourself to "
                                       u"the group video (or ask the administrator)" }));
}

TEST_F(EmulatedCameraTest, AnUnplugIsToldAndRefreshDropsTheCameraUntilItIsPluggedInAgain) {
    // The same unplug is run once while previewing and once while recording; only the message text
    // should differ between the two.
    for (bool recording : { false, true }) {
        SCOPED_TRACE(recording ? "while recording" : "while previewing");
        EmulatedV4l2Cameras emulated(
            "card=Camlark Front Webcam,colour=0000FF;card=Camlark Side Webcam,colour=FF0000");
        ScriptedUser user;
        CCaptureDialog dialog;
        std::vector<std::u16string> unplugged;
        std::vector<std::u16string> replugged;
        std::vector<std::u16string> told;
        long paintedAfterUnplug = -1;
        WaitForFrames(user);
        if (recording)
            user.Command(ID_CAPTURE_START).Wait(300);
        // After the unplug the script waits, then resets the paint counters and waits again, so
        // any frame painted after that reset would count against the camera having stopped.
        user.Do([&] { emulated.Unplug(0); }).Wait(500);
        ResetPaints(user);
        user.Wait(500)
            .Do([&] {
                paintedAfterUnplug = platform::testing::GetRenderStatistics().framesPainted;
                told = Texts(user);
            })
            .Command(ID_DEVICE_SELECT)
            .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
            .Do([&] {
                unplugged = Listed();
                emulated.Replug(0);
            })
            .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
            .Do([&] { replugged = Listed(); })
            .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 0)
            .Click(IDD_SELECT_DEVICE, IDOK);
        ResetPaints(user);
        WaitForFrames(user);
        user.PressEscape();
        RunModal(dialog, user);
        ASSERT_EQ(told.size(), 1u);
        // An rfind at position 0 only matches at the start, so this checks that the message begins
        // with the camera's name and its stop.
        EXPECT_EQ(told[0].rfind(u"The camera \"Camlark Front Webcam\" has stopped working.", 0), 0u)
            << CString(told[0]).ToUtf8();
        // Mentioning the kept recording must appear exactly when a recording was running.
        EXPECT_EQ(told[0].find(u"The recording so far is kept") != std::u16string::npos, recording);
        EXPECT_EQ(paintedAfterUnplug, 0) << "the picture stops with the camera";
        EXPECT_EQ(unplugged, (std::vector<std::u16string> { u"Camlark Side Webcam" }));
        EXPECT_EQ(replugged,
            (std::vector<std::u16string> { u"Camlark Front Webcam", u"Camlark Side Webcam" }));
        // After being replugged, entry 0 is the Front camera again and previews with its own
        // colour.
        EXPECT_EQ(dialog.m_selectedDevice, 0);
        EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x0000FF);
    }
}

TEST_F(EmulatedCameraTest, ACameraOfOnlyBayerPicturesIsListedAndToldWithItsFormat) {
    EmulatedV4l2Cameras emulated("card=Camlark Raw Sensor,yuyv=none,mjpeg=none,bayer=640x480@30");
    ScriptedUser user;
    CCaptureDialog dialog;
    // One message comes from start-up; opening the device properties gives the second, which must
    // carry the format line.
    user.Wait(300).Command(ID_DEVICE_PROPERTIES).PressEscape();
    RunModal(dialog, user);
    ASSERT_EQ(dialog.m_deviceNames.GetSize(), 1);
    const std::vector<std::u16string> told = Texts(user);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0],
        u"The camera \"Camlark Raw Sensor\" delivers Bayer BGGR 8-bit, which Camlark cannot "
        u"show.");
    EXPECT_NE(told[1].find(u"\nFormat: Bayer BGGR 8-bit\n"), std::u16string::npos)
        << CString(told[1]).ToUtf8();
}

// An unplugged camera is told once, by its name and Linux's reason; Stop saves the take and runs
// nothing on the camera that has gone.
TEST_F(EmulatedCameraTest, ACameraUnpluggedWhileRecordingIsToldOnceAndStopSavesTheTake) {
    EmulatedV4l2Cameras emulated("card=Camlark Front Webcam,colour=0000FF");
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    user.Command(ID_CAPTURE_START)
        .Wait(1000)
        .Do([&] { emulated.Unplug(0); })
        .WaitUntil([&] { return !user.messageBoxes().empty(); }, 10000)
        .AnswerSaveDialog(PathOf("clip"))
        .Command(ID_CAPTURE_STOP)
        .Wait(1000)
        .PressEscape();
    RunModal(dialog, user);
    // A single message, naming Linux's reason, shows the unplug was told only once.
    EXPECT_EQ(Texts(user),
        (std::vector<std::u16string> {
            u"The camera \"Camlark Front Webcam\" has stopped working. No such device.\nThe "
            u"recording so far is kept: choose Capture \u203A Stop to save it." }));
    // The take recorded before the unplug is saved as a complete AVI.
    EXPECT_TRUE(IsFinishedAvi(folder_ / "clip.avi", 20));
}

TEST_F(EmulatedCameraTest, AReadErrorNowAndThenIsRetriedWhileThePreviewAndTheTakeGoOn) {
    // Every 20th read fails with EIO: at 30 frames a second, four of them in the take.
    EmulatedV4l2Cameras emulated("card=Camlark Lossy Webcam,colour=0000FF,fail=20");
    ScriptedUser user;
    CCaptureDialog dialog;
    long paintedAfterErrors = 0;
    WaitForFrames(user);
    // Three seconds of recording at this failure rate takes in several failed reads before paints
    // are counted.
    user.Command(ID_CAPTURE_START).Wait(3000);
    ResetPaints(user);
    user.Wait(1000)
        .Do([&] { paintedAfterErrors = platform::testing::GetRenderStatistics().framesPainted; })
        .AnswerSaveDialog(PathOf("clip"))
        .Command(ID_CAPTURE_STOP)
        .PressEscape();
    RunModal(dialog, user);
    // front() is only reached when the expectation fails, which means a message box exists at that
    // point.
    EXPECT_TRUE(user.messageBoxes().empty()) << CString(Texts(user).front()).ToUtf8();
    // More than ten paints in one second after the errors shows the preview kept going.
    EXPECT_GT(paintedAfterErrors, 10);
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x0000FF);
    EXPECT_TRUE(IsFinishedAvi(folder_ / "clip.avi", 60));
}

TEST_F(EmulatedCameraTest, ACameraWhoseReadsKeepFailingEndsThePreviewNamingLinuxsError) {
    // The camera streams for a second, then every read fails.
    EmulatedV4l2Cameras emulated("card=Camlark Dead Webcam,colour=0000FF,fail-from=30");
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    // Waits for the failure message, then lets a further 500 ms pass before counting paints, so
    // the later count covers only the time after the preview ended.
    user.WaitUntil([&] { return !user.messageBoxes().empty(); }, 10000).Wait(500);
    ResetPaints(user);
    user.Wait(500).PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(Texts(user),
        (std::vector<std::u16string> {
            u"The camera \"Camlark Dead Webcam\" has stopped working. Input/output error." }));
    // No frame is painted after the reads keep failing.
    EXPECT_EQ(platform::testing::GetRenderStatistics().framesPainted, 0);
}

} // namespace
} // namespace camlark::test
