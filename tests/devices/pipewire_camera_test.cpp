// Camlark on cameras that PipeWire offers: a PipeWire of the test's own, with camera nodes that
// gst-launch-1.0 provides, listed beside the V4L2 cameras, previewed, shot, recorded and shared
// with another program; and a PipeWire or a camera portal that hangs, which holds up neither the
// window nor the V4L2 cameras.
#include <QImage>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/testing/v4l2_emulator/emulated_v4l2_cameras.h"
#include "resources/resource.h"
#include "tests/support/avi_probe.h"
#include "tests/support/camlark_test.h"
#include "tests/support/fault_child_run.h"
#include "tests/support/private_pipewire.h"
#include "tests/support/silent_socket.h"

namespace camlark::test {
namespace {

// Builds a camera node description from a name, the description the lists show, a test pattern and
// a size. It defaults to the SMPTE pattern at 1280 x 720. Every other field of PipeWireCameraNode
// is left as the type initialises it, so callers set format, v4l2Node or readsV4l2Node themselves
// when a test needs them.
PipeWireCameraNode Node(const std::string& name, const std::string& description,
    const std::string& pattern = "smpte", int width = 1280, int height = 720) {
    PipeWireCameraNode node;
    node.name = name;
    node.description = description;
    node.pattern = pattern;
    node.width = width;
    node.height = height;
    return node;
}

// Fixture for every PipeWire test. Each test gets a PipeWire of its own, started in SetUp and
// dropped in TearDown, and tests add camera nodes to it through `pipewire_` before they build a
// dialog. The emulated V4L2 cameras are reset, and the two Camlark variables are cleared, so a
// test sees only the cameras it makes.
class PipeWireCameraTest : public CamlarkTest {
protected:
    void SetUp() override {
        CamlarkTest::SetUp();
        // The machine's cameras: here only PipeWire's (and the emulated V4L2 ones where a test
        // makes them).
        platform::testing::ResetCameras();
        // Both variables are cleared so that a value set by an earlier test or by the environment
        // cannot add virtual cameras or pin the camera path. Tests that need a path set
        // CAMLARK_CAMERA_PATH after this.
        unsetenv("CAMLARK_VIRTUAL_CAMERAS");
        unsetenv("CAMLARK_CAMERA_PATH");
        // Starts the private PipeWire before any test body runs. When it fails to come up, the
        // test is skipped with the reason it reports, rather than failing on every AddCamera call.
        pipewire_.emplace();
        if (!pipewire_->running())
            GTEST_SKIP() << pipewire_->failure();
    }
    void TearDown() override {
        // The private PipeWire is torn down before the base TearDown, so its processes are gone
        // before the base fixture's own clean-up runs.
        pipewire_.reset();
        CamlarkTest::TearDown();
    }

    // Reads the items of the device list in whatever window is active. It is only meaningful
    // inside a scripted step that runs while Select Capture Device is open.
    static std::vector<std::u16string> Listed() {
        return platform::testing::ListBoxItems(
            ScriptedUser::ActiveWindow()->m_hWnd, IDC_DEVICE_LIST);
    }

    // Like Listed, but reads the format list. It is only meaningful while the Device Format dialog
    // is the active window.
    static std::vector<std::u16string> ListedModes() {
        return platform::testing::ListBoxItems(
            ScriptedUser::ActiveWindow()->m_hWnd, IDC_FORMAT_LIST);
    }

    // Runs the main dialog until its picture is painted: the one camera listed is `name`, its
    // picture `colour`, and nothing is told.
    static void ExpectTheOneCameraShown(const std::u16string& name, long colour) {
        ScriptedUser user;
        CCaptureDialog dialog;
        // Waiting for frames is queued before Escape, so the dialog closes only after its picture
        // has been painted. The painted-centre check below therefore sees a real frame.
        WaitForFrames(user);
        user.PressEscape();
        RunModal(dialog, user);
        // This ASSERT stops only this helper, not the calling test, because gtest's fatal
        // assertions return from the function they are in.
        ASSERT_EQ(dialog.m_deviceNames.GetSize(), 1);
        EXPECT_EQ(dialog.m_deviceNames[0], name);
        EXPECT_PRED2(ColoursNear, PaintedCentreColour(), colour);
        EXPECT_TRUE(user.messageBoxes().empty());
    }

    std::optional<PrivatePipeWire> pipewire_;
};

TEST_F(PipeWireCameraTest, ListsTheCameraNodesByDescriptionAndFollowsNodesThatComeAndGo) {
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam1", "Test Camera")));
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam2", "Second Camera", "ball", 640, 480)));
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> opened;
    std::vector<std::u16string> added;
    std::vector<std::u16string> removed;
    bool addedThird = false;
    bool removedFirst = false;
    // The script is only queued here. Each Do runs during RunModal, between dialog steps, so
    // `opened`, `added` and `removed` hold the list as it stood after opening, after the first
    // Refresh and after the second.
    user.Command(ID_DEVICE_SELECT)
        .Do([&] {
            opened = Listed();
            addedThird = pipewire_->AddCamera(Node("cam3", "Third Camera", "snow", 320, 240));
        })
        .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
        .Do([&] {
            added = Listed();
            removedFirst = pipewire_->RemoveCamera("cam2");
        })
        .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
        .Do([&] { removed = Listed(); })
        .Click(IDD_SELECT_DEVICE, IDCANCEL)
        .PressEscape();
    RunModal(dialog, user);
    // The flags are checked only after RunModal, because the lambdas that set them run inside it.
    // The list checks below would be meaningless if a node change had failed.
    ASSERT_TRUE(addedThird);
    ASSERT_TRUE(removedFirst);
    EXPECT_EQ(opened, (std::vector<std::u16string> { u"Test Camera", u"Second Camera" }));
    EXPECT_EQ(
        added, (std::vector<std::u16string> { u"Test Camera", u"Second Camera", u"Third Camera" }));
    EXPECT_EQ(removed, (std::vector<std::u16string> { u"Test Camera", u"Third Camera" }));
    EXPECT_TRUE(user.messageBoxes().empty());
}

// The seven bars across the top two thirds of GStreamer's SMPTE pattern.
const long kSmpteBars[] = { 0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF };

// One session covers preview, snapshot, Properties and a five-second recording of the same SMPTE
// node. Each result is checked after the dialog has closed.
TEST_F(PipeWireCameraTest, PreviewsShootsRecordsAndReportsACameraNode) {
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam1", "Test Camera")));
    ScriptedUser user;
    CCaptureDialog dialog;
    platform::testing::WindowFacts facts;
    WaitForFrames(user);
    // The window facts are taken right after the first frames, before any dialog of the script, so
    // the caption and size describe the preview alone.
    user.Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); })
        .AnswerSaveDialog(PathOf("bars"))
        .Command(ID_CAPTURE_SNAPSHOT)
        .Command(ID_DEVICE_PROPERTIES)
        .Command(ID_CAPTURE_START)
        .Wait(5000)
        .AnswerSaveDialog(PathOf("clip"))
        .Command(ID_CAPTURE_STOP)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(facts.caption, u"Test Camera");
    // The camera key is the word pipewire and the node's name, cam1, not its description. Kept
    // settings and reappearance rely on that name.
    EXPECT_EQ(std::u16string(dialog.m_cameraKey), u"pipewire cam1") << "the node's name";
    EXPECT_EQ(std::make_pair(facts.width, facts.height), ShownSize(1280, 720));
    // The Properties text is the one box the run shows. Its fields follow the node: the
    // description, then the node's name, then 1280 x 720.
    EXPECT_EQ(ErrorTexts(user),
        std::vector<std::u16string> {
            u"FriendlyName: Test Camera\nDeviceName: cam1\nScreen Size: 1280 x 720\nFormat: YUYV "
            u"4:2:2\nFrame Rate: 30 fps\nSound: no sound" });

    QImage shot(QString::fromStdString((folder_ / "bars.bmp").string()));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 1280);
    EXPECT_EQ(shot.height(), 720);
    for (int bar = 0; bar < 7; ++bar) {
        SCOPED_TRACE(bar);
        // The sample point is the centre of each of the seven bars, each 1280 / 14 wide at its
        // half. For example, bar 0 gives x = 91 and bar 6 gives x = 13 * 1280 / 14 = 1188. Row 200
        // lies inside the top two thirds of 720.
        const int x = (2 * bar + 1) * 1280 / 14;
        // The pixel's alpha byte is masked off, so only the RGB value is compared with the bar's
        // colour.
        EXPECT_PRED2(ColoursNear, long(shot.pixel(x, 200) & 0xFFFFFF), kSmpteBars[bar]);
    }

    // Five seconds at 30 frames a second, the stop's own time aside.
    const ProbedVideo clip = ProbeVideo(folder_ / "clip.avi");
    EXPECT_EQ(clip.width, 1280);
    EXPECT_EQ(clip.height, 720);
    // Five seconds at 30 fps is 150 frames. The allowed error is 150 * 0.05 + 3 = 10.5, so from
    // 140 to 160 frames pass.
    EXPECT_NEAR(clip.frames, 150, 150 * 0.05 + 3);
    EXPECT_TRUE(IsFinishedAvi(folder_ / "clip.avi", 140));
}

// There are two dialog sessions. The first reads the format list offered for the test-source node.
// The second picks `chosen` by its index in that list and checks that this mode is what arrives.
TEST_F(PipeWireCameraTest, DeviceFormatOffersTheNodesFormatsAndTheChosenOneIsDelivered) {
    ASSERT_TRUE(pipewire_->AddTestSourceCamera("scaler", "Scaling Camera"));
    const std::u16string chosen = u"UYVY 4:2:2, 640 x 480, 15 fps";
    std::vector<std::u16string> listed;
    {
        ScriptedUser user;
        CCaptureDialog dialog;
        WaitForFrames(user);
        user.Command(ID_DEVICE_FORMAT).Do([&] { listed = ListedModes(); }).PressEscape();
        user.PressEscape();
        RunModal(dialog, user);
        EXPECT_TRUE(user.messageBoxes().empty());
    }
    // RGB and UYVY at any size and rate: the common sizes and rates up to 4K at 60 frames a
    // second, the first format nearest 1280 x 720 at 30 being the one delivered at first.
    ASSERT_FALSE(listed.empty());
    // The list starts with the largest size at the highest rate, so its first entry is 4K at 60
    // fps in RGB.
    EXPECT_EQ(listed.front(), u"RGB 8-8-8, 3840 x 2160, 60 fps");
    EXPECT_NE(
        std::find(listed.begin(), listed.end(), u"RGB 8-8-8, 1280 x 720, 30 fps"), listed.end());
    const auto found = std::find(listed.begin(), listed.end(), chosen);
    ASSERT_NE(found, listed.end());

    ScriptedUser user;
    CCaptureDialog dialog;
    platform::testing::WindowFacts facts;
    long arrived = 0;
    WaitForFrames(user);
    user.Command(ID_DEVICE_FORMAT)
        .SelectListItem(IDD_FORMAT, IDC_FORMAT_LIST, int(found - listed.begin()))
        .PressEnter();
    WaitForFrames(user);
    // The statistics are reset only after frames of the new mode have come, so the two-second
    // window counts 15 fps frames alone. That gives 2 * 15 = 30, and the check allows 26 to 34.
    user.Do([] { platform::testing::ResetRenderStatistics(); })
        .Wait(2000)
        .Do([&] {
            arrived = platform::testing::GetRenderStatistics().framesArrived;
            facts = platform::testing::GetWindowFacts(dialog.m_hWnd);
        })
        .AnswerSaveDialog(PathOf("mode"))
        .Command(ID_CAPTURE_SNAPSHOT)
        .Command(ID_DEVICE_PROPERTIES)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.failures().empty());
    EXPECT_EQ(ErrorTexts(user),
        std::vector<std::u16string> {
            u"FriendlyName: Scaling Camera\nDeviceName: scaler\nScreen "
            u"Size: 640 x 480\nFormat: UYVY 4:2:2\nFrame Rate: 15 fps\nSound: no sound" });
    // The client area matches the chosen mode's 640 x 480, not the 1280 x 720 the camera started
    // in.
    EXPECT_EQ(facts.clientWidth, 640);
    EXPECT_EQ(facts.clientHeight, 480);
    EXPECT_NEAR(arrived, 30, 4);
    QImage shot(QString::fromStdString((folder_ / "mode.bmp").string()));
    EXPECT_EQ(shot.width(), 640);
    EXPECT_EQ(shot.height(), 480);
}

// The node goes unread while Stop's save dialog is up; the graph that runs after it reads it again.
TEST_F(PipeWireCameraTest, TheGraphRunsAgainAfterAStopWhoseSaveDialogStayedUp) {
    // The node is 640 x 480, smaller than the default, for this and the next tests that record.
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam1", "Test Camera", "smpte", 640, 480)));
    ScriptedUser user;
    CCaptureDialog dialog;
    std::optional<std::chrono::steady_clock::time_point> stopped;
    long arrived = 0;
    // The predicate stays false until `stopped` is set, and then until more than two seconds have
    // passed. `stopped` is set just before Stop, so the hold spans at least two seconds after Stop
    // is issued.
    user.HoldUntil([&] {
        return stopped && std::chrono::steady_clock::now() - *stopped > std::chrono::seconds(2);
    });
    WaitForFrames(user);
    user.Command(ID_CAPTURE_START)
        .Wait(1000)
        .Do([&] { stopped = std::chrono::steady_clock::now(); })
        .AnswerSaveDialog(PathOf("clip"))
        .Command(ID_CAPTURE_STOP)
        .Do([] { platform::testing::ResetRenderStatistics(); })
        .Wait(1000)
        .Do([&] { arrived = platform::testing::GetRenderStatistics().framesArrived; })
        .PressEscape();
    // After the held Stop, frames must flow again: more than 20 in the second after the reset. The
    // clip must also be finished, and nothing may be told.
    RunModal(dialog, user);
    EXPECT_TRUE(user.failures().empty());
    EXPECT_EQ(Texts(user), std::vector<std::u16string> {});
    EXPECT_GT(arrived, 20);
    EXPECT_TRUE(IsFinishedAvi(folder_ / "clip.avi", 20));
}

TEST_F(PipeWireCameraTest, AnotherProgramStreamsTheSameNodeWhileCamlarkRecords) {
    // Camlark records while a second program reads the same node. Both must get frames at once.
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam1", "Test Camera", "smpte", 640, 480)));
    ScriptedUser user;
    CCaptureDialog dialog;
    pid_t consumer = -1;
    bool consumerRead = false;
    long arrivedMeanwhile = 0;
    WaitForFrames(user);
    user.Command(ID_CAPTURE_START)
        .Do([&] {
            platform::testing::ResetRenderStatistics();
            // The consumer asks for 60 frames from cam1. Its pid is kept so that ConsumerFinished
            // can wait for it, up to 5000 ms, within the same step.
            consumer = pipewire_->StartConsumer("cam1", 60);
        })
        .Wait(3000)
        .Do([&] {
            arrivedMeanwhile = platform::testing::GetRenderStatistics().framesArrived;
            consumerRead = pipewire_->ConsumerFinished(consumer, 5000);
        })
        .AnswerSaveDialog(PathOf("clip"))
        .Command(ID_CAPTURE_STOP)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(consumerRead) << "the other program got no 60 frames";
    // More than 60 frames must reach Camlark in the three seconds the consumer also reads. A node
    // taken over by the consumer would fail this.
    EXPECT_GT(arrivedMeanwhile, 60);
    EXPECT_TRUE(IsFinishedAvi(folder_ / "clip.avi", 60));
    EXPECT_TRUE(user.messageBoxes().empty());
}

TEST_F(PipeWireCameraTest, AV4l2CameraThatPipeWireAlsoOffersIsListedOnce) {
    if (!platform::testing::IsV4l2EmulatorLoaded())
        GTEST_SKIP() << "the V4L2 emulator is not preloaded";
    // The emulated card and the PipeWire node both stand for /dev/video0. Listing tells them apart
    // only by the path the node reports in `v4l2Node`.
    platform::testing::EmulatedV4l2Cameras emulated("card=Camlark HD Webcam,colour=0000FF");
    PipeWireCameraNode same = Node("v4l2_input.cam", "Camlark HD Webcam (V4L2)", "blue", 640, 480);
    same.v4l2Node = "/dev/video0";
    ASSERT_TRUE(pipewire_->AddCamera(same));
    ASSERT_TRUE(
        pipewire_->AddCamera(Node("libcamera", "Built-in Front Camera", "green", 640, 480)));
    // The path each listed camera is read through, as Properties tells it of the first.
    const std::u16string throughV4l2 = u"FriendlyName: Camlark HD Webcam\nDeviceName: ";
    // Each case gives a CAMLARK_CAMERA_PATH value, the names the main dialog must list, and the
    // start the Properties text must have. The start is for the first listed camera, the one that
    // is shown.
    const struct {
        const char* path;
        std::vector<std::u16string> names;
        std::u16string shown;
    } cases[] = {
        { "auto", { u"Camlark HD Webcam", u"Built-in Front Camera" }, throughV4l2 },
        { "v4l2", { u"Camlark HD Webcam" }, throughV4l2 },
        { "pipewire", { u"Camlark HD Webcam (V4L2)", u"Built-in Front Camera" },
            u"FriendlyName: Camlark HD Webcam (V4L2)\nDeviceName: v4l2:/dev/video0\nScreen Size: "
            u"640 x 480" },
    };
    for (const auto& [path, names, shown] : cases) {
        SCOPED_TRACE(path);
        // The last argument 1 overwrites the previous iteration's value. Each iteration then
        // builds a fresh dialog that lists under the new path.
        setenv("CAMLARK_CAMERA_PATH", path, 1);
        ScriptedUser user;
        CCaptureDialog dialog;
        WaitForFrames(user);
        user.Command(ID_DEVICE_PROPERTIES).PressEscape();
        RunModal(dialog, user);
        std::vector<std::u16string> listed;
        // The list is read from the dialog's own names after RunModal, not from the Select Capture
        // Device box.
        for (INT_PTR i = 0; i < dialog.m_deviceNames.GetSize(); ++i)
            listed.emplace_back(static_cast<const TCHAR*>(dialog.m_deviceNames[i]));
        EXPECT_EQ(listed, names);
        ASSERT_EQ(ErrorTexts(user).size(), 1u);
        // This is a prefix comparison, cut to `shown`'s length. The V4L2 cases check only the name
        // and the label before the device name.
        EXPECT_EQ(ErrorTexts(user)[0].substr(0, shown.size()), shown);
        // In all three cases the first listed camera is the blue card or its blue node, so the
        // painted colour is the same whichever path reads it.
        EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x0000FF);
    }
}

TEST_F(PipeWireCameraTest, ABusyV4l2CameraThatPipeWireOffersIsReadThroughPipeWire) {
    if (!platform::testing::IsV4l2EmulatorLoaded())
        GTEST_SKIP() << "the V4L2 emulator is not preloaded";
    platform::testing::EmulatedV4l2Cameras emulated("card=Camlark HD Webcam,colour=0000FF");
    // Another process now streams /dev/video0, so Camlark cannot open it directly. The one camera
    // shown must then be the PipeWire node, listed by its description.
    ASSERT_TRUE(emulated.StreamInAnotherProcess("/dev/video0"));
    PipeWireCameraNode same = Node("v4l2_input.cam", "Camlark HD Webcam (V4L2)", "blue", 640, 480);
    same.v4l2Node = "/dev/video0";
    ASSERT_TRUE(pipewire_->AddCamera(same));
    ExpectTheOneCameraShown(u"Camlark HD Webcam (V4L2)", 0x0000FF);
}

// A node that reads the V4L2 camera in a program that also speaks PipeWire, the emulator preloaded
// into it, as PipeWire's own V4L2 node reads a camera: Camlark and another program both get its
// frames.
TEST_F(PipeWireCameraTest, ANodeThatReadsAV4l2CameraStreamsToCamlarkAndAnotherProgram) {
    if (!platform::testing::IsV4l2EmulatorLoaded())
        GTEST_SKIP() << "the V4L2 emulator is not preloaded";
    platform::testing::EmulatedV4l2Cameras emulated("card=Camlark HD Webcam,colour=0000FF");
    PipeWireCameraNode shared
        = Node("v4l2_input.cam", "Camlark HD Webcam (V4L2)", "blue", 640, 480);
    shared.v4l2Node = "/dev/video0";
    // With readsV4l2Node set, the node's producer reads the emulated /dev/video0 itself, and the
    // path is pinned to pipewire. Camlark and the consumer then both draw from one V4L2 reader.
    shared.readsV4l2Node = true;
    ASSERT_TRUE(pipewire_->AddCamera(shared));
    setenv("CAMLARK_CAMERA_PATH", "pipewire", 1);
    ScriptedUser user;
    CCaptureDialog dialog;
    pid_t consumer = -1;
    bool consumerRead = false;
    long arrivedMeanwhile = 0;
    // There is no WaitForFrames before this step, so the reset and the consumer start as the
    // dialog comes up. More than 10 frames in two seconds is enough to pass.
    user.Do([&] {
            platform::testing::ResetRenderStatistics();
            consumer = pipewire_->StartConsumer("v4l2_input.cam", 30);
        })
        .Wait(2000)
        .Do([&] {
            arrivedMeanwhile = platform::testing::GetRenderStatistics().framesArrived;
            consumerRead = pipewire_->ConsumerFinished(consumer, 5000);
        })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(consumerRead) << "the other program got no 30 frames";
    EXPECT_GT(arrivedMeanwhile, 10);
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x0000FF);
    EXPECT_TRUE(user.messageBoxes().empty());
}

TEST_F(PipeWireCameraTest, AProducerThatDiesWhileRecordingIsToldAndTheTakeIsFinished) {
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam1", "Test Camera", "blue", 640, 480)));
    ScriptedUser user;
    CCaptureDialog dialog;
    bool removed = false;
    std::vector<std::u16string> told;
    long paintedAfter = -1;
    WaitForFrames(user);
    user.Command(ID_CAPTURE_START)
        .Wait(1000)
        .Do([&] { removed = pipewire_->RemoveCamera("cam1", SIGKILL); })
        .Wait(1000)
        .Do([&] { platform::testing::ResetRenderStatistics(); })
        .Wait(500)
        .Do([&] {
            // Stats are reset a second after the kill, and painted frames are then counted over
            // 500 ms. The expected 0 shows that nothing is painted once the node has died.
            paintedAfter = platform::testing::GetRenderStatistics().framesPainted;
            told = Texts(user);
        })
        .AnswerSaveDialog(PathOf("clip"))
        .Command(ID_CAPTURE_STOP)
        .Wait(1000)
        .PressEscape();
    RunModal(dialog, user);
    ASSERT_TRUE(removed);
    ASSERT_EQ(told.size(), 1u);
    // Stop's save runs nothing on the node that has gone: nothing more is told.
    EXPECT_EQ(Texts(user), told);
    // rfind with start 0 returns 0 only when the text begins with the string. This is a prefix
    // test, and the message's tail is checked separately below.
    EXPECT_EQ(told[0].rfind(u"The camera \"Test Camera\" has stopped working.", 0), 0u)
        << CString(told[0]).ToUtf8();
    EXPECT_NE(told[0].find(u"The recording so far is kept"), std::u16string::npos);
    EXPECT_EQ(paintedAfter, 0);
    EXPECT_TRUE(IsFinishedAvi(folder_ / "clip.avi", 20));
}

// The daemon dies while Camlark records and another one starts: the camera is told gone, the
// take is finished, and the new daemon's cameras are listed and previewed.
TEST_F(PipeWireCameraTest, ACameraOfADaemonStartedAgainIsListedAndPreviewed) {
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam1", "Test Camera", "blue", 640, 480)));
    ScriptedUser user;
    CCaptureDialog dialog;
    bool restarted = false;
    bool added = false;
    std::vector<std::u16string> told;
    std::vector<std::u16string> listed;
    std::vector<std::u16string> toldBeforeTheSwitch;
    long arrived = 0;
    WaitForFrames(user);
    user.Command(ID_CAPTURE_START)
        .Wait(1000)
        .Do([&] {
            // The camera is added only if the restart worked; the && skips AddCamera otherwise.
            // `added` stays false, and the ASSERT after RunModal reports it.
            restarted = pipewire_->RestartDaemons();
            added
                = restarted && pipewire_->AddCamera(Node("cam2", "New Camera", "green", 320, 240));
        })
        .Wait(1000)
        .Do([&] { told = Texts(user); })
        .AnswerSaveDialog(PathOf("clip"))
        .Command(ID_CAPTURE_STOP)
        .Command(ID_DEVICE_SELECT)
        .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
        .Wait(1000)
        .Do([&] {
            // Both are read after Refresh. `listed` must show only the new daemon's camera, and
            // `toldBeforeTheSwitch` must still hold just the one message about the old camera.
            listed = Listed();
            toldBeforeTheSwitch = Texts(user);
        })
        .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 0)
        .Click(IDD_SELECT_DEVICE, IDOK);
    WaitForFrames(user);
    user.Do([] { platform::testing::ResetRenderStatistics(); })
        .Wait(1000)
        .Do([&] { arrived = platform::testing::GetRenderStatistics().framesArrived; })
        .PressEscape();
    RunModal(dialog, user);
    ASSERT_TRUE(restarted) << pipewire_->failure();
    ASSERT_TRUE(added);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind(u"The camera \"Test Camera\" has stopped working.", 0), 0u)
        << CString(told[0]).ToUtf8();
    EXPECT_NE(told[0].find(u"The recording so far is kept"), std::u16string::npos);
    EXPECT_TRUE(IsFinishedAvi(folder_ / "clip.avi", 20));
    // The old graph's camera is told once, by its own name, whatever the list shows since.
    EXPECT_EQ(toldBeforeTheSwitch, told);
    EXPECT_EQ(Texts(user), told);
    EXPECT_EQ(listed, std::vector<std::u16string> { u"New Camera" });
    EXPECT_GT(arrived, 20);
    // The centre colour is green, the new node's pattern, so the preview switched to the camera of
    // the restarted daemon.
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x00FF00);
}

TEST_F(PipeWireCameraTest, ANodeThatWentBeforeOkIsToldAndThePictureShownStays) {
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam1", "Test Camera", "blue", 640, 480)));
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam2", "Second Camera", "green", 320, 240)));
    ScriptedUser user;
    CCaptureDialog dialog;
    bool removed = false;
    platform::testing::WindowFacts facts;
    WaitForFrames(user);
    // The camera goes and OK is pressed before the list can follow it.
    user.Command(ID_DEVICE_SELECT)
        .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 1)
        .Do([&] {
            removed = pipewire_->RemoveCamera("cam2");
            // OK is sent in the same step as the removal, so the dialog takes it before any
            // refresh can drop the item.
            ScriptedUser::ActiveWindow()->SendMessage(WM_COMMAND, IDOK);
        })
        .Do([] { platform::testing::ResetRenderStatistics(); });
    WaitForFrames(user);
    user.Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); }).PressEscape();
    RunModal(dialog, user);
    ASSERT_TRUE(removed);
    EXPECT_EQ(Texts(user),
        std::vector<std::u16string> { u"The camera \"Second Camera\" is no longer there." });
    EXPECT_EQ(facts.caption, u"Test Camera");
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x0000FF);
}

// A camera node that goes and comes back under its name is shown again by itself, known by the
// node's name as its kept settings are.
TEST_F(PipeWireCameraTest, ACameraNodeThatComesBackIsShownAgain) {
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam1", "Test Camera", "blue", 640, 480)));
    ScriptedUser user;
    CCaptureDialog dialog;
    bool removed = false, added = false;
    WaitForFrames(user);
    user.Do([&] { removed = pipewire_->RemoveCamera("cam1"); })
        .WaitUntil([&] { return !user.messageBoxes().empty(); }, 10000)
        .Do([&] {
            platform::testing::ResetRenderStatistics();
            added = pipewire_->AddCamera(Node("cam1", "Test Camera", "blue", 640, 480));
        });
    WaitForFrames(user);
    user.PressEscape();
    RunModal(dialog, user);
    ASSERT_TRUE(removed);
    ASSERT_TRUE(added);
    EXPECT_EQ(Texts(user),
        std::vector<std::u16string> { u"The camera \"Test Camera\" has stopped working. The "
                                      u"PipeWire camera went away." });
    // The statistics are read after RunModal, counting from the reset just before the node came
    // back. At least three painted frames show the returned node is shown again with no user step.
    EXPECT_GE(platform::testing::GetRenderStatistics().framesPainted, 3);
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x0000FF);
}

// PipeWire describes a picture of 16 bits a colour without a format: no reader can take it.
TEST_F(PipeWireCameraTest, ANodeInAFormatCamlarkCannotShowIsListedAndTold) {
    PipeWireCameraNode odd = Node("odd", "Odd Camera", "blue", 320, 240);
    odd.format = "ABGR64_LE";
    ASSERT_TRUE(pipewire_->AddCamera(odd));
    ScriptedUser user;
    CCaptureDialog dialog;
    // The script uses a fixed 300 ms wait instead of WaitForFrames, since a node in this format
    // never delivers a frame.
    user.Wait(300).Command(ID_DEVICE_PROPERTIES).PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(dialog.m_deviceNames.GetSize(), 1);
    const std::vector<std::u16string> told = Texts(user);
    // Two texts are expected, in order: the format message at start-up, then the Properties box,
    // whose format line reads none.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], u"The camera \"Odd Camera\" delivers no format, which Camlark cannot show.");
    EXPECT_NE(told[1].find(u"\nFormat: none\n"), std::u16string::npos) << CString(told[1]).ToUtf8();
}

TEST_F(PipeWireCameraTest, TheCameraPortalsRemoteIsTheWayToTheCameras) {
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam1", "Test Camera", "green", 640, 480)));
    // Camlark's own way to the daemon leads nowhere: only the portal's remote reaches it.
    setenv("PIPEWIRE_REMOTE", "no-such-daemon", 1);
    ASSERT_TRUE(pipewire_->StartCameraPortal(true));
    ExpectTheOneCameraShown(u"Test Camera", 0x00FF00);
}

TEST_F(PipeWireCameraTest, ARefusalOfTheCameraPortalIsToldWithWhatToDo) {
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam1", "Test Camera", "green", 640, 480)));
    // The portal is started with false, so it refuses. No camera is listed, and the guidance text
    // is the one box shown.
    ASSERT_TRUE(pipewire_->StartCameraPortal(false));
    ScriptedUser user;
    CCaptureDialog dialog;
    // The script uses a fixed wait rather than WaitForFrames, since no camera can deliver frames.
    user.Wait(300).PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(dialog.m_deviceNames.GetSize(), 0);
    EXPECT_EQ(Texts(user),
        std::vector<std::u16string> {
            u"Camlark may not use the cameras: the camera access was refused.\nAllow Camlark to "
            u"use the camera in your desktop's privacy settings (for a Flatpak: flatpak "
            u"permission-set devices camera <app id> yes), then choose Device \u203A Select "
            u"Capture Device and Refresh." });
}

// The refusal reaches the main dialog, which tells it in its own box at each listing, the other
// cameras listed and shown all the same.
TEST_F(PipeWireCameraTest, ARefusalOfTheCameraPortalIsToldByTheMainDialogAtEachListing) {
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam1", "Test Camera", "green", 640, 480)));
    ASSERT_TRUE(pipewire_->StartCameraPortal(false));
    // A virtual camera named Front keeps the dialog showing something while PipeWire's cameras are
    // refused.
    setenv("CAMLARK_VIRTUAL_CAMERAS", "name=Front,size=160x120,pattern=blue", 1);
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> refreshed;
    WaitForFrames(user);
    user.Command(ID_DEVICE_SELECT)
        .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
        .Do([&] { refreshed = Listed(); })
        .Click(IDD_SELECT_DEVICE, IDCANCEL)
        .PressEscape();
    RunModal(dialog, user);
    // It is cleared right after RunModal, so later code in this test does not see it.
    unsetenv("CAMLARK_VIRTUAL_CAMERAS");
    EXPECT_EQ(refreshed, std::vector<std::u16string> { u"Front" });
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x0000FF);
    // Start-up and the Refresh each list the cameras once.
    ASSERT_EQ(user.messageBoxes().size(), 2u);
    for (const platform::testing::MessageBoxRecord& box : user.messageBoxes()) {
        EXPECT_EQ(box.text,
            u"Camlark may not use the cameras: the camera access was refused.\nAllow Camlark to "
            u"use the camera in your desktop's privacy settings (for a Flatpak: flatpak "
            u"permission-set devices camera <app id> yes), then choose Device \u203A Select "
            u"Capture Device and Refresh.");
        // Each box must have an owner, and that owner must be the main window even for the one
        // raised during Refresh in Select Capture Device.
        EXPECT_NE(box.owner, nullptr);
        EXPECT_EQ(box.owner, box.mainWindow) << "the main dialog's ShowError tells it";
    }
}

// How PipeWire hangs: its daemon stopped, a socket that takes connections and never answers, or a
// camera portal that takes the request and never answers.
enum class Hang { StoppedDaemon, SilentSocket, SilentPortal };
// From when: before Camlark starts, before Select Capture Device opens, before its Refresh.
enum class From { StartUp, SelectCaptureDevice, Refresh };

// A pair of a way to hang and a moment it starts from. This is the parameter of HungPipeWireTest.
struct HangCase {
    Hang hang;
    From from;
};

// Builds the test name by indexing the two arrays with the enum values. For example,
// {SilentSocket, Refresh} gives SilentSocketFromRefresh. Each array must keep its enum's order and
// length.
std::string NameOf(const ::testing::TestParamInfo<HangCase>& info) {
    const char* hangs[] = { "StoppedDaemon", "SilentSocket", "SilentPortal" };
    const char* froms[] = { "FromStartUp", "FromSelectCaptureDevice", "FromRefresh" };
    return std::string(hangs[int(info.param.hang)]) + froms[int(info.param.from)];
}

// Counts the occurrences of `line` in `text`. The search restarts one character after each hit, so
// overlapping hits count: "aa" occurs twice in "aaa".
size_t CountOf(const std::string& text, const std::string& line) {
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

// The fixture for the hang cases. It inherits the private PipeWire and its cam1 node, and only
// StartHang makes PipeWire unreachable in the way the case says.
class HungPipeWireTest : public PipeWireCameraTest, public ::testing::WithParamInterface<HangCase> {
protected:
    void SetUp() override {
        PipeWireCameraTest::SetUp();
        // If the base SetUp skipped because PipeWire did not start, return before touching
        // `pipewire_`.
        if (IsSkipped())
            return;
        ASSERT_TRUE(pipewire_->AddCamera(Node("cam1", "Test Camera", "green", 640, 480)));
        // Until the hang starts, no daemon is found.
        setenv("PIPEWIRE_REMOTE", (pipewire_->runtimeFolder() / "no-daemon").c_str(), 1);
    }

    // Makes PipeWire hang as the case says from now on; what Camlark tells of it.
    std::string StartHang() {
        // The default is the real daemon's socket. The StoppedDaemon case keeps it, so Camlark is
        // pointed at the socket of a daemon that has stopped.
        std::string hung = pipewire_->socketPath();
        switch (GetParam().hang) {
        case Hang::StoppedDaemon:
            pipewire_->StopDaemon();
            break;
        case Hang::SilentSocket:
            // The silent socket must be listening before PIPEWIRE_REMOTE points at it below.
            // Otherwise Camlark would see no daemon, not a hung one.
            silent_.emplace(pipewire_->runtimeFolder() / "silent-0");
            EXPECT_TRUE(silent_->listening());
            hung = silent_->path().string();
            break;
        case Hang::SilentPortal:
            unsetenv("PIPEWIRE_REMOTE");
            EXPECT_TRUE(pipewire_->StartSilentCameraPortal());
            // The portal case returns before the setenv below, and PIPEWIRE_REMOTE is left unset.
            // Its message names the portal instead of a socket path.
            return "camlark: the camera portal does not answer; PipeWire's cameras are left out\n";
        }
        setenv("PIPEWIRE_REMOTE", hung.c_str(), 1);
        // The returned line is what the test must find exactly once on stderr. It embeds the same
        // path that PIPEWIRE_REMOTE now holds.
        return "camlark: the PipeWire daemon at " + hung
            + " does not answer; its cameras are left out\n";
    }

    // The silent socket is a fixture member, so it keeps accepting connections until the fixture
    // is destroyed after RunModal.
    std::optional<SilentSocket> silent_;
};

TEST_P(HungPipeWireTest, TheV4l2CamerasShowAndTheHangIsToldOnce) {
    if (!platform::testing::IsV4l2EmulatorLoaded())
        GTEST_SKIP() << "the V4L2 emulator is not preloaded";
    platform::testing::EmulatedV4l2Cameras emulated("card=Camlark HD Webcam,colour=0000FF");
    const From from = GetParam().from;
    std::string told;
    // For StartUp the hang begins before the dialog exists. The other moments start it inside the
    // scripted steps below, before the list they precede.
    if (from == From::StartUp)
        told = StartHang();
    ::testing::internal::CaptureStderr();
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> atStart;
    std::vector<std::u16string> opened;
    std::vector<std::u16string> refreshed;
    WaitForFrames(user);
    user.Do([&] {
            for (INT_PTR i = 0; i < dialog.m_deviceNames.GetSize(); ++i)
                atStart.emplace_back(static_cast<const TCHAR*>(dialog.m_deviceNames[i]));
            if (from == From::SelectCaptureDevice)
                told = StartHang();
        })
        .Command(ID_DEVICE_SELECT)
        .Do([&] {
            opened = Listed();
            if (from == From::Refresh)
                told = StartHang();
        })
        .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
        .Do([&] { refreshed = Listed(); })
        .Click(IDD_SELECT_DEVICE, IDCANCEL)
        .PressEscape();
    RunModal(dialog, user);
    // The captured stderr spans start-up, the opening of Select Capture Device and its Refresh.
    // The hang must be written once across all three listings, not at each one.
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // PipeWire's cam1 never shows: before the hang PIPEWIRE_REMOTE leads to no daemon, and after
    // it PipeWire does not answer. Only the V4L2 card is listed at every point.
    const std::vector<std::u16string> webcam { u"Camlark HD Webcam" };
    EXPECT_EQ(atStart, webcam);
    EXPECT_EQ(opened, webcam);
    EXPECT_EQ(refreshed, webcam);
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x0000FF);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(CountOf(errors, told), 1u) << errors;
}

// Seven cases: both socket hangs from each of the three moments, and the silent portal from
// start-up only.
INSTANTIATE_TEST_SUITE_P(PipeWireCameraTest, HungPipeWireTest,
    ::testing::Values(HangCase { Hang::StoppedDaemon, From::StartUp },
        HangCase { Hang::StoppedDaemon, From::SelectCaptureDevice },
        HangCase { Hang::StoppedDaemon, From::Refresh },
        HangCase { Hang::SilentSocket, From::StartUp },
        HangCase { Hang::SilentSocket, From::SelectCaptureDevice },
        HangCase { Hang::SilentSocket, From::Refresh },
        HangCase { Hang::SilentPortal, From::StartUp }),
    NameOf);

// The whole program, started while PipeWire hangs: its window comes up on its other cameras, and
// SIGTERM ends it as File › Exit does.
TEST_F(PipeWireCameraTest, AProgramStartedWhilePipeWireHangsRunsAndEndsOnSigterm) {
    // A single silent socket serves every case. It is created before the loop and stays listening
    // until the test ends.
    SilentSocket silent(pipewire_->runtimeFolder() / "silent-0");
    ASSERT_TRUE(silent.listening());
    // Each case makes the hang and returns the path to give the child. The stopped-daemon lambda
    // stops the test's daemon when it is called, so it must run first.
    const struct {
        const char* name;
        std::function<std::string()> hang;
    } cases[] = {
        { "stopped daemon",
            [&] {
                pipewire_->StopDaemon();
                return pipewire_->socketPath();
            } },
        { "silent socket", [&] { return silent.path().string(); } },
    };
    for (const auto& [name, hang] : cases) {
        SCOPED_TRACE(name);
        // The environment is rebuilt for each case from the private PipeWire's own. Then the hung
        // path and one virtual camera are added, so the window has a camera to record.
        std::map<std::string, std::string> environment = pipewire_->Environment();
        environment["PIPEWIRE_REMOTE"] = hang();
        environment["CAMLARK_VIRTUAL_CAMERAS"] = "name=Front,size=160x120,pattern=blue";
        FaultChildRun child({ "machine-until-ended" }, environment);
        // This waits until the child is recording and returns the take's path. An empty path means
        // it never got there, and the child's error output is printed.
        const std::filesystem::path take = child.WaitUntilRecording();
        ASSERT_FALSE(take.empty()) << child.ErrorOutput();
        // SIGTERM is sent mid-recording. The next check needs the child to have ended with that
        // take finished.
        child.Signal(SIGTERM);
        ExpectEndedWithTheTakeFinished(child, take);
        // The count uses the shared tail of the daemon message. Each child must print it once,
        // whether the socket belongs to a stopped daemon or to the silent listener.
        EXPECT_EQ(CountOf(child.ErrorOutput(), "does not answer; its cameras are left out"), 1u)
            << child.ErrorOutput();
    }
}

} // namespace
} // namespace camlark::test
