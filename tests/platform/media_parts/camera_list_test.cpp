/*
 * Tests camera enumeration. ListV4l2Cameras yields only /dev/video nodes of kind V4l2 that have a
 * friendly name. ChooseV4l2Mode gives no mode for a node that is not a camera or that does not
 * exist. CurrentCameras returns an override set by SetCameraOverride in place of every other
 * source; once the override is cleared, it returns the V4L2 cameras followed by those named in
 * CAMLARK_VIRTUAL_CAMERAS.
 */
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/media/camera_list.h"
#include "platform/media/v4l2/v4l2_cameras.h"

namespace {

using namespace platform::media;

// The error_code form of the iterator does not throw, so an unreadable /dev yields false.
bool MachineHasVideoNodes() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
        if (entry.path().filename().string().rfind("video", 0) == 0)
            return true;
    }
    return false;
}

TEST(V4l2Cameras, ListsOnlyCaptureNodes) {
    const std::vector<CameraDescription> cameras = ListV4l2Cameras();
    // The list can be required to be empty only when there is no video node at all; otherwise each
    // entry is checked.
    if (!MachineHasVideoNodes()) {
        EXPECT_TRUE(cameras.empty());
    }
    for (const CameraDescription& camera : cameras) {
        EXPECT_EQ(camera.kind, CameraDescription::Kind::V4l2);
        EXPECT_EQ(camera.node.rfind("/dev/video", 0), 0u) << camera.node;
        EXPECT_TRUE(camera.friendlyName.has_value());
    }
}

TEST(V4l2Cameras, ANodeThatIsNoCameraHasNoMode) {
    EXPECT_EQ(ChooseV4l2Mode("/dev/null"), std::nullopt);
    EXPECT_EQ(ChooseV4l2Mode("/dev/video-missing"), std::nullopt);
}

class CurrentCamerasTest : public testing::Test {
protected:
    // Clears the override and the variable, so later tests see the real sources.
    void TearDown() override {
        SetCameraOverride(std::nullopt);
        unsetenv("CAMLARK_VIRTUAL_CAMERAS");
    }
};

TEST_F(CurrentCamerasTest, TheOverrideReplacesEveryOtherSource) {
    setenv("CAMLARK_VIRTUAL_CAMERAS", "name=From Environment", 1);
    CameraDescription only;
    only.friendlyName = "Scripted";
    only.identity = "virtual:0:Scripted";
    SetCameraOverride(std::vector<CameraDescription> { only });
    std::vector<CameraDescription> cameras = CurrentCameras();
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].friendlyName, "Scripted");

    // Even an empty override replaces every other source, giving no cameras rather than falling
    // back.
    SetCameraOverride(std::vector<CameraDescription> {});
    EXPECT_TRUE(CurrentCameras().empty());

    SetCameraOverride(std::nullopt);
    cameras = CurrentCameras();
    ASSERT_FALSE(cameras.empty());
    EXPECT_EQ(cameras.back().friendlyName, "From Environment");
    // The environment's one camera comes after all the V4L2 cameras.
    EXPECT_EQ(cameras.size(), ListV4l2Cameras().size() + 1);
}

} // namespace
