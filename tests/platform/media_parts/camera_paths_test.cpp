// The rule that lists a camera seen both through V4L2 and through PipeWire once, through the path
// CAMLARK_CAMERA_PATH asks for.
#include <gtest/gtest.h>

#include <set>

#include "platform/media/camera_paths.h"

namespace platform::media {
namespace {

// Uses the node as both node and identity. The friendly name starts with the path, so Names shows
// which path a camera came through.
CameraDescription V4l2(const std::string& node) {
    CameraDescription camera;
    camera.kind = CameraDescription::Kind::V4l2;
    camera.friendlyName = "V4L2 " + node;
    camera.node = node;
    camera.identity = node;
    return camera;
}

// v4l2Node links a PipeWire camera to a V4L2 node. Left empty, the camera is seen through PipeWire
// only.
CameraDescription PipeWire(const std::string& name, const std::string& v4l2Node = "") {
    CameraDescription camera;
    camera.kind = CameraDescription::Kind::PipeWire;
    camera.friendlyName = "PipeWire " + name;
    camera.identity = "pipewire:" + name;
    camera.v4l2Node = v4l2Node;
    return camera;
}

// Dereferences friendlyName, which every helper here sets.
std::vector<std::string> Names(const std::vector<CameraDescription>& cameras) {
    std::vector<std::string> names;
    for (const CameraDescription& camera : cameras)
        names.push_back(*camera.friendlyName);
    return names;
}

TEST(CameraPathsTest, ACameraSeenBothWaysIsListedOnceThroughThePathAskedFor) {
    // /dev/video0 is also PipeWire's "usb", /dev/video2 is busy and PipeWire's "busy"; "mipi" is
    // PipeWire's alone.
    const std::set<std::string> busy { "/dev/video2" };
    // A linked PipeWire camera takes its node's place in the V4L2 order, and PipeWire-only cameras
    // follow at the end. Under Auto, video0 stays V4L2, but the busy video2 is shown through
    // PipeWire. Under the PipeWire path, both linked cameras are shown through PipeWire. Under
    // V4l2, mipi is dropped.
    const struct {
        CameraPath path;
        std::vector<std::string> names;
    } cases[] = {
        { CameraPath::Auto,
            { "V4L2 /dev/video0", "PipeWire busy", "V4L2 /dev/video4", "PipeWire mipi" } },
        { CameraPath::PipeWire,
            { "PipeWire usb", "PipeWire busy", "V4L2 /dev/video4", "PipeWire mipi" } },
        { CameraPath::V4l2, { "V4L2 /dev/video0", "V4L2 /dev/video2", "V4L2 /dev/video4" } },
    };
    for (const auto& [path, names] : cases) {
        SCOPED_TRACE(static_cast<int>(path));
        // The busy test is passed in as a callback, here true only for /dev/video2.
        const std::vector<CameraDescription> merged = MergeCameras(
            { V4l2("/dev/video0"), V4l2("/dev/video2"), V4l2("/dev/video4") },
            { PipeWire("mipi"), PipeWire("busy", "/dev/video2"), PipeWire("usb", "/dev/video0") },
            path, [&](const std::string& node) { return busy.count(node) > 0; });
        EXPECT_EQ(Names(merged), names);
    }
}

TEST(CameraPathsTest, TheVariableNamesThePathAndAnUnknownWordIsRefused) {
    // A null or empty variable means Auto. Words match exactly and in lower case, so "V4L2 " with
    // capitals and a trailing space gives nullopt.
    EXPECT_EQ(ParseCameraPath(nullptr), CameraPath::Auto);
    EXPECT_EQ(ParseCameraPath(""), CameraPath::Auto);
    EXPECT_EQ(ParseCameraPath("auto"), CameraPath::Auto);
    EXPECT_EQ(ParseCameraPath("pipewire"), CameraPath::PipeWire);
    EXPECT_EQ(ParseCameraPath("v4l2"), CameraPath::V4l2);
    EXPECT_EQ(ParseCameraPath("V4L2 "), std::nullopt);
}

} // namespace
} // namespace platform::media
