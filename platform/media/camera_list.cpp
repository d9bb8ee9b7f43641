#include "platform/media/camera_list.h"

#include <cstdlib>
#include <iostream>
#include <mutex>

#include "platform/media/camera_modes.h"
#include "platform/media/v4l2/v4l2_cameras.h"

namespace platform::media {
namespace {

std::mutex overrideLock;
std::optional<std::vector<CameraDescription>> cameraOverride;

std::optional<std::vector<CameraDescription>> OverriddenCameras() {
    const std::lock_guard<std::mutex> hold(overrideLock);
    return cameraOverride;
}

} // namespace

void SetCameraOverride(std::optional<std::vector<CameraDescription>> cameras) {
    const std::lock_guard<std::mutex> hold(overrideLock);
    cameraOverride = std::move(cameras);
}

std::vector<CameraDescription> CurrentCameras() {
    if (std::optional<std::vector<CameraDescription>> cameras = OverriddenCameras()) {
        ApplyChosenModes(*cameras);
        return std::move(*cameras);
    }
    std::vector<CameraDescription> cameras = ListV4l2Cameras();
    if (const char* entries = std::getenv("CAMLARK_VIRTUAL_CAMERAS")) {
        for (CameraDescription& camera : ParseVirtualCameras(entries, std::cerr))
            cameras.push_back(std::move(camera));
    }
    ApplyChosenModes(cameras);
    return cameras;
}

} // namespace platform::media
