// The modes of a PipeWire camera, read from the caps GStreamer's device provider gives for its
// node: each format and size and rate of the node's formats, ranges at their ends and at the
// common values inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/media/gst/gst_runtime.h"
#include "platform/media/gst/pipewire_cameras.h"

#include <gst/gst.h>

namespace {

using platform::media::CameraDescription;
using platform::media::CaptureMode;

std::string Named(const CaptureMode& mode) {
    return mode.format + " " + std::to_string(mode.width) + "x" + std::to_string(mode.height) + "@"
        + std::to_string(mode.fpsNumerator) + "/" + std::to_string(mode.fpsDenominator);
}

// The camera a camera node with formats `caps` stands for.
CameraDescription Described(const std::string& caps) {
    GstStructure* properties = gst_structure_from_string(
        "props, media.class=Video/Source, media.role=Camera, node.name=cam, "
        "object.serial=(string)42",
        nullptr);
    GstCaps* formats = gst_caps_from_string(caps.c_str());
    EXPECT_NE(formats, nullptr) << caps;
    std::optional<CameraDescription> camera
        = platform::media::gst::DescribePipeWireNode(properties, formats);
    gst_caps_unref(formats);
    gst_structure_free(properties);
    EXPECT_TRUE(camera.has_value());
    return camera.value_or(CameraDescription {});
}

std::vector<std::string> Names(const std::vector<CaptureMode>& modes) {
    std::vector<std::string> names;
    for (const CaptureMode& mode : modes)
        names.push_back(Named(mode));
    return names;
}

TEST(PipeWireModesTest, EachFormatSizeAndRateOfTheNodeIsAMode) {
    ASSERT_TRUE(platform::media::gst::EnsureGstreamer());
    const struct {
        const char* caps;
        std::vector<std::string> modes;
    } cases[] = {
        { "video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1",
            { "YUY2 1280x720@30/1" } },
        { "video/x-raw,format={YUY2,NV12},width=640,height=480,framerate={30/1,15/1}",
            { "YUY2 640x480@30/1", "YUY2 640x480@15/1", "NV12 640x480@30/1",
                "NV12 640x480@15/1" } },
        { "image/jpeg,width=1920,height=1080,framerate=30/1;"
          "video/x-raw,format=BGR,width=640,height=480,framerate=30000/1001",
            { "MJPEG 1920x1080@30/1", "RGB24 640x480@30000/1001" } },
        // A format no media type names is not offered.
        { "video/x-raw,format=ABGR64_LE,width=640,height=480,framerate=30/1;"
          "video/x-raw,format=UYVY,width=640,height=480,framerate=30/1",
            { "UYVY 640x480@30/1" } },
        { "video/x-raw,format=NV12,width=[320,1280],height=[240,720],framerate=[15/1,30/1]",
            { "NV12 1280x720@30/1", "NV12 1280x720@25/1", "NV12 1280x720@24/1",
                "NV12 1280x720@20/1", "NV12 1280x720@15/1", "NV12 800x600@30/1",
                "NV12 800x600@25/1", "NV12 800x600@24/1", "NV12 800x600@20/1", "NV12 800x600@15/1",
                "NV12 640x480@30/1", "NV12 640x480@25/1", "NV12 640x480@24/1", "NV12 640x480@20/1",
                "NV12 640x480@15/1", "NV12 352x288@30/1", "NV12 352x288@25/1", "NV12 352x288@24/1",
                "NV12 352x288@20/1", "NV12 352x288@15/1", "NV12 320x240@30/1", "NV12 320x240@25/1",
                "NV12 320x240@24/1", "NV12 320x240@20/1", "NV12 320x240@15/1" } },
    };
    for (const auto& [caps, modes] : cases) {
        SCOPED_TRACE(caps);
        const CameraDescription camera = Described(caps);
        EXPECT_EQ(Names(camera.modes), modes);
    }
}

// The mode the camera starts in is the node's first format that is one of ours.
TEST(PipeWireModesTest, TheStartingModeIsTheFirstFormatOfOurs) {
    ASSERT_TRUE(platform::media::gst::EnsureGstreamer());
    const struct {
        const char* caps;
        const char* mode;
    } cases[] = {
        { "video/x-raw,format=ABGR64_LE,width=640,height=480,framerate=30/1;"
          "video/x-raw,format=UYVY,width=640,height=480,framerate=30/1",
            "UYVY 640x480@30/1" },
        { "video/x-raw,width=320,height=240,framerate=30/1;"
          "video/x-raw,format=BGR,width=320,height=240,framerate=15/1",
            "RGB24 320x240@15/1" },
        { "image/jpeg,width=1280,height=720,framerate=30/1", "MJPEG 1280x720@30/1" },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.caps);
        const CameraDescription camera = Described(row.caps);
        EXPECT_TRUE(camera.rgbPath);
        EXPECT_EQ(Named(camera.mode), row.mode);
    }
}

// PipeWire's test source takes any size and rate: the type's limits are no sizes or rates of a
// camera, and the range is offered from 3840x2160 at 60 frames a second down to its smallest.
TEST(PipeWireModesTest, ARangeToTheTypesLimitsEndsAtTheCommonValues) {
    ASSERT_TRUE(platform::media::gst::EnsureGstreamer());
    const CameraDescription camera
        = Described("video/x-raw,format=UYVY,width=[1,2147483647],"
                    "height=[1,2147483647],framerate=[0/1,2147483647/1]");
    const std::vector<std::string> modes = Names(camera.modes);
    ASSERT_EQ(modes.size(), 14u * 10u);
    EXPECT_EQ(modes.front(), "UYVY 3840x2160@60/1");
    EXPECT_EQ(modes[9], "UYVY 3840x2160@1/1");
    EXPECT_EQ(modes.back(), "UYVY 1x1@1/1");
    EXPECT_EQ(Named(camera.mode), "UYVY 1280x720@30/1");
    EXPECT_NE(std::find(modes.begin(), modes.end(), Named(camera.mode)), modes.end());
}

// A node whose first format is none of ours is kept with the format and size it does deliver.
TEST(PipeWireModesTest, ANodeInAFormatOfNoneOfOursKeepsWhatItDelivers) {
    ASSERT_TRUE(platform::media::gst::EnsureGstreamer());
    const struct {
        const char* caps;
        uint32_t fourcc;
        int width;
        int height;
    } cases[] = {
        { "video/x-bayer,format=bggr,width=1920,height=1080,framerate=30/1", 0x31384142, 1920,
            1080 },
        { "video/x-bayer,format=rggb,width=640,height=480,framerate=30/1", 0x42474752, 640, 480 },
        { "video/x-raw,width=320,height=240,framerate=30/1", 0, 320, 240 },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.caps);
        const CameraDescription camera = Described(row.caps);
        EXPECT_FALSE(camera.rgbPath);
        EXPECT_EQ(camera.unshowableFourCc, row.fourcc);
        EXPECT_EQ(camera.mode.width, row.width);
        EXPECT_EQ(camera.mode.height, row.height);
    }
}

} // namespace
