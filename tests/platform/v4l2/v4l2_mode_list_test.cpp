// A V4L2 camera's modes on emulated UVC cameras: every format, size and rate the driver lists,
// and setting one with S_FMT and S_PARM, refused as the driver refuses it.
#include <gtest/gtest.h>

#include "platform/media/camera_modes.h"
#include "platform/media/v4l2/v4l2_cameras.h"
#include "platform/media/v4l2/v4l2_mode_list.h"
#include "platform/testing/v4l2_emulator/emulated_v4l2_cameras.h"
#include "tests/platform/v4l2/emulator_test.h"

namespace {

using namespace platform::media;
using platform::testing::EmulatedV4l2Cameras;

using V4l2ModeListTest = EmulatorTest;

// Formats each mode as format:WxH@numerator/denominator, so that a whole list compares in one
// EXPECT with a readable difference.
std::vector<std::string> Named(const std::vector<CaptureMode>& modes) {
    std::vector<std::string> names;
    for (const CaptureMode& mode : modes)
        names.push_back(mode.format + ":" + std::to_string(mode.width) + "x"
            + std::to_string(mode.height) + "@" + std::to_string(mode.fpsNumerator) + "/"
            + std::to_string(mode.fpsDenominator));
    return names;
}

TEST_F(V4l2ModeListTest, ListsEveryFormatSizeAndTheRatesOfEachSize) {
    // Within a format, sizes are separated by spaces and the rates of one size by '/'.
    EmulatedV4l2Cameras emulated(
        "card=Modes Webcam,yuyv=640x480@30/15 1280x720@10,mjpeg=1920x1080@30/15");
    // Each rate is its own mode over a denominator of 1; YUY2 modes come before MJPEG, and each
    // size's rates keep their listed order.
    EXPECT_EQ(Named(ListV4l2Modes("/dev/video0")),
        (std::vector<std::string> { "YUY2:640x480@30/1", "YUY2:640x480@15/1", "YUY2:1280x720@10/1",
            "MJPEG:1920x1080@30/1", "MJPEG:1920x1080@15/1" }));
    // The metadata node lists no modes.
    EXPECT_TRUE(ListV4l2Modes("/dev/video1").empty()) << "a metadata node has no video modes";
}

TEST_F(V4l2ModeListTest, AModeTheDriverTakesStaysSetAndARefusedOneLeavesTheOldMode) {
    EmulatedV4l2Cameras emulated("card=Modes Webcam,refuse=MJPG:1920x1080");
    // An empty string means the driver took the mode; otherwise the result is a message.
    EXPECT_EQ(SetV4l2Mode("/dev/video0", { "MJPEG", 1280, 720, 15, 1 }), "");
    std::optional<CaptureMode> now = ChooseV4l2Mode("/dev/video0");
    ASSERT_TRUE(now);
    EXPECT_EQ(Named({ *now }), (std::vector<std::string> { "MJPEG:1280x720@15/1" }));

    // The refused mode comes back as the text of EIO, and the camera keeps MJPEG 1280x720 at 15.
    EXPECT_EQ(SetV4l2Mode("/dev/video0", { "MJPEG", 1920, 1080, 30, 1 }), "Input/output error");
    now = ChooseV4l2Mode("/dev/video0");
    ASSERT_TRUE(now);
    EXPECT_EQ(Named({ *now }), (std::vector<std::string> { "MJPEG:1280x720@15/1" }));

    // When the driver takes the format but changes the rate, the message gives the rate it chose.
    EXPECT_EQ(SetV4l2Mode("/dev/video0", { "YUY2", 1280, 720, 30, 1 }),
        "the driver gives 10 frames a second instead")
        << "raw 1280x720 runs at 10 frames a second only";
}

TEST_F(V4l2ModeListTest, ACameraAnotherProcessStreamsRefusesAModeAsBusy) {
    EmulatedV4l2Cameras emulated("card=Shared Webcam");
    ASSERT_TRUE(emulated.StreamInAnotherProcess("/dev/video0"));
    // A camera streamed elsewhere yields the text of EBUSY.
    EXPECT_EQ(SetV4l2Mode("/dev/video0", { "MJPEG", 640, 480, 30, 1 }), "Device or resource busy");
}

TEST_F(V4l2ModeListTest, TheNextListingOfACameraIsInItsChosenMode) {
    EmulatedV4l2Cameras emulated("card=Modes Webcam");
    std::vector<CameraDescription> cameras = ListV4l2Cameras();
    ASSERT_EQ(cameras.size(), 1u);
    // Chosen modes are forgotten before and after, so no choice from another test leaks into this
    // one or out of it.
    ForgetChosenModes();
    // Raw 1280x720 at 10 frames a second is slow enough that the listing alone would pick MJPEG.
    KeepChosenMode(cameras[0].identity, { "YUY2", 1280, 720, 10, 1 });
    // Rewrites the listed camera's mode from the choice kept under its identity.
    ApplyChosenModes(cameras);
    ForgetChosenModes();
    EXPECT_EQ(Named({ cameras[0].mode }), (std::vector<std::string> { "YUY2:1280x720@10/1" }));
}

} // namespace
