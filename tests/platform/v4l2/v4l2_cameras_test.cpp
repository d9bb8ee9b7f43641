// The program's V4L2 code on emulated UVC cameras: the node scan, QUERYCAP, the by-path name, the
// mode choice, and a camera another process streams or that is unplugged.
#include <gtest/gtest.h>

#include "platform/com/error_reason.h"
#include "platform/media/camera_list.h"
#include "platform/media/filters.h"
#include "platform/media/gst/moniker.h"
#include "platform/media/v4l2/v4l2_cameras.h"
#include "platform/testing/v4l2_emulator/emulated_v4l2_cameras.h"
#include "tests/platform/v4l2/emulator_test.h"

namespace {

using namespace platform::media;
using platform::testing::EmulatedV4l2Cameras;

using V4l2CamerasTest = EmulatorTest;

TEST_F(V4l2CamerasTest, ListsEachCaptureNodeInNodeOrderWithItsCardBusAndStableName) {
    // Cameras are separated by ';'. The second overrides the driver and the bus, and has no
    // by-path link. The first gets the emulator's defaults, whose bus ends in -1.
    EmulatedV4l2Cameras emulated("card=Front Webcam;card=Rear Webcam,driver=uvcvideo,"
                                 "bus=usb-0000:00:14.0-7,by-path=none");
    const std::vector<CameraDescription> cameras = ListV4l2Cameras();
    // Each camera takes a capture node and a metadata node in turn: video0 and video1 for the
    // first, video2 and video3 for the second.
    ASSERT_EQ(cameras.size(), 2u)
        << "the metadata nodes /dev/video1 and /dev/video3 are no cameras";
    EXPECT_EQ(cameras[0].friendlyName, "Front Webcam");
    EXPECT_EQ(cameras[0].description, "uvcvideo usb-0000:00:14.0-1");
    EXPECT_EQ(cameras[0].devicePath, "/dev/v4l/by-path/pci-0000:00:14.0-usb-0:1:1.0-video-index0");
    EXPECT_EQ(cameras[0].node, "/dev/video0");
    EXPECT_EQ(cameras[1].friendlyName, "Rear Webcam");
    EXPECT_EQ(cameras[1].description, "uvcvideo usb-0000:00:14.0-7");
    EXPECT_EQ(cameras[1].devicePath, "/dev/video2") << "without a by-path link, the node itself";
    EXPECT_EQ(cameras[1].node, "/dev/video2");
    EXPECT_TRUE(OffersV4l2Streaming("/dev/video0"));
    // A node that does not exist yields false rather than an error.
    EXPECT_FALSE(OffersV4l2Streaming("/dev/video4")) << "no such node";
}

// format is the program's name for the format (YUY2, MJPEG), not the fourcc. fps is the expected
// numerator, always over a denominator of 1.
struct ModeCase {
    const char* entry;
    const char* format;
    int width;
    int height;
    int fps;
};

void PrintTo(const ModeCase& mode, std::ostream* out) {
    *out << mode.entry;
}

class V4l2ModeTest : public V4l2CamerasTest, public testing::WithParamInterface<ModeCase> { };

TEST_P(V4l2ModeTest, CapturesTheDriversCurrentModeOrMjpegWhereRawIsSlow) {
    const ModeCase& mode = GetParam();
    EmulatedV4l2Cameras emulated(mode.entry);
    const std::vector<CameraDescription> cameras = ListV4l2Cameras();
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].mode.format, mode.format);
    EXPECT_EQ(cameras[0].mode.width, mode.width);
    EXPECT_EQ(cameras[0].mode.height, mode.height);
    EXPECT_EQ(cameras[0].mode.fpsNumerator, mode.fps);
    EXPECT_EQ(cameras[0].mode.fpsDenominator, 1);
    EXPECT_TRUE(cameras[0].rgbPath);
}

// Traced: the default YUYV 640x480 stays. A current raw 1280x720 or 1920x1080 switches to MJPEG at
// the same size and 30. With MJPEG absent, raw 1920x1080 stays at 5. A current MJPG stays. When
// MJPEG offers only 640x480, raw 1280x720 stays at 10. Of MJPEG's listed rates 15 and 5, 15 is
// taken.
INSTANTIATE_TEST_SUITE_P(UvcModes, V4l2ModeTest,
    testing::Values(ModeCase { "card=C", "YUY2", 640, 480, 30 },
        ModeCase { "card=C,current=YUYV:1280x720", "MJPEG", 1280, 720, 30 },
        ModeCase { "card=C,current=YUYV:1920x1080", "MJPEG", 1920, 1080, 30 },
        ModeCase { "card=C,current=YUYV:1920x1080,mjpeg=none", "YUY2", 1920, 1080, 5 },
        ModeCase { "card=C,current=MJPG:1280x720", "MJPEG", 1280, 720, 30 },
        ModeCase { "card=C,current=YUYV:1280x720,mjpeg=640x480@30", "YUY2", 1280, 720, 10 },
        ModeCase { "card=C,yuyv=1280x720@10,mjpeg=1280x720@15/5", "MJPEG", 1280, 720, 15 }));

// The camera that the enumerator lists first, bound to its filter.
HRESULT BindFirstCamera() {
    // Uses the program's current camera list rather than a fresh scan; an empty list gives E_FAIL.
    const std::vector<CameraDescription> cameras = CurrentCameras();
    if (cameras.empty())
        return E_FAIL;
    auto* moniker = new gst::Moniker(cameras[0]);
    IBaseFilter* filter = nullptr;
    HRESULT bound = moniker->BindToObject(
        nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    // The filter is released at once; only the HRESULT of binding matters to the tests.
    if (filter)
        filter->Release();
    moniker->Release();
    return bound;
}

// A node the user may not open stays in the list, after the others, by the kernel's name for it;
// its metadata node does not; its group is the one that owns the node; binding it is refused.
TEST_F(V4l2CamerasTest, ANodeTheUserMayNotOpenIsListedLastWithItsGroup) {
    // The locked camera owns /dev/video0, yet it is listed second, after the camera the user may
    // open.
    EmulatedV4l2Cameras emulated("card=Locked Webcam,denied=1,group=plugdev;card=Open Webcam");
    const std::vector<CameraDescription> cameras = ListV4l2Cameras();
    ASSERT_EQ(cameras.size(), 2u);
    EXPECT_EQ(cameras[0].friendlyName, "Open Webcam");
    EXPECT_FALSE(cameras[0].accessDenied);
    EXPECT_EQ(cameras[1].friendlyName, "Locked Webcam");
    EXPECT_EQ(cameras[1].node, "/dev/video0");
    EXPECT_EQ(cameras[1].devicePath, "/dev/v4l/by-path/pci-0000:00:14.0-usb-0:1:1.0-video-index0");
    EXPECT_TRUE(cameras[1].accessDenied);
    // The group comes from the camera's entry; a camera without one gets "video".
    EXPECT_EQ(V4l2NodeGroup("/dev/video0"), "plugdev");
    EXPECT_EQ(V4l2NodeGroup("/dev/video2"), "video");

    auto* moniker = new gst::Moniker(cameras[1]);
    IBaseFilter* filter = nullptr;
    // Binding is refused with E_ACCESSDENIED, the filter stays null, and the reason names both the
    // node and the group to join.
    EXPECT_EQ(
        moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
        E_ACCESSDENIED);
    EXPECT_EQ(filter, nullptr);
    EXPECT_EQ(ErrorReasonOf(static_cast<IMoniker*>(moniker)),
        u"Permission denied opening /dev/video0: add yourself to the group plugdev (or ask the "
        u"administrator)");
    moniker->Release();
}

TEST_F(V4l2CamerasTest, ACameraAnotherProcessStreamsIsInUseUntilThatProcessEnds) {
    EmulatedV4l2Cameras emulated("card=Shared Webcam");
    // The camera is free before another process streams it and free again once that process ends;
    // while it streams, binding gives VFW_E_DEVICE_IN_USE.
    EXPECT_FALSE(IsV4l2NodeBusy("/dev/video0"));
    EXPECT_EQ(BindFirstCamera(), S_OK);
    ASSERT_TRUE(emulated.StreamInAnotherProcess("/dev/video0"));
    EXPECT_TRUE(IsV4l2NodeBusy("/dev/video0"));
    EXPECT_EQ(BindFirstCamera(), VFW_E_DEVICE_IN_USE);
    emulated.EndOtherProcess();
    EXPECT_FALSE(IsV4l2NodeBusy("/dev/video0"));
    EXPECT_EQ(BindFirstCamera(), S_OK);
}

TEST_F(V4l2CamerasTest, AnUnpluggedCameraLeavesTheListAndComesBackWhenReplugged) {
    EmulatedV4l2Cameras emulated("card=First Webcam;card=Second Webcam");
    emulated.Unplug(0);
    std::vector<CameraDescription> cameras = ListV4l2Cameras();
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].friendlyName, "Second Webcam");
    // The remaining camera keeps its own by-path name (usb-0:2), not the one of the unplugged
    // camera.
    EXPECT_EQ(cameras[0].devicePath, "/dev/v4l/by-path/pci-0000:00:14.0-usb-0:2:1.0-video-index0");
    // Choosing a mode for a node that has gone yields nullopt.
    EXPECT_EQ(ChooseV4l2Mode("/dev/video0"), std::nullopt);
    emulated.Replug(0);
    cameras = ListV4l2Cameras();
    ASSERT_EQ(cameras.size(), 2u);
    // After replugging, the first camera is listed first again.
    EXPECT_EQ(cameras[0].friendlyName, "First Webcam");
}

} // namespace
