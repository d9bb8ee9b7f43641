/*
 * Builds the camera list that CurrentCameras returns. When a test list is set, that list is
 * returned as it stands. Otherwise the V4L2 cameras are merged with those of the PipeWire lister,
 * following CAMLARK_CAMERA_PATH, and the cameras of CAMLARK_VIRTUAL_CAMERAS are appended. Each
 * camera is then put into its chosen mode. One mutex guards the override and the lister pointer,
 * and both are copied out under it, so the lister and the merge run with the lock released.
 */
#include "platform/media/camera_list.h"

#include <cstdlib>
#include <iostream>
#include <mutex>

#include "platform/media/camera_modes.h"
#include "platform/media/camera_paths.h"
#include "platform/media/v4l2/v4l2_cameras.h"

namespace platform::media {
namespace {

std::mutex overrideLock;
std::optional<std::vector<CameraDescription>> cameraOverride;
CameraLister pipewireLister = nullptr;

// Returns a copy, so the caller can change it and move from it without holding the lock.
std::optional<std::vector<CameraDescription>> OverriddenCameras() {
    const std::lock_guard<std::mutex> hold(overrideLock);
    return cameraOverride;
}

// The caller gets the pointer and calls the lister after the lock is released.
CameraLister PipeWireLister() {
    const std::lock_guard<std::mutex> hold(overrideLock);
    return pipewireLister;
}

// The machine's cameras, each once, through the path CAMLARK_CAMERA_PATH asks for. With v4l2,
// PipeWire is not asked at all.
std::vector<CameraDescription> MachineCameras(std::u16string* refusal) {
    const char* asked = std::getenv("CAMLARK_CAMERA_PATH");
    std::optional<CameraPath> path = ParseCameraPath(asked);
    // asked is never null here, because ParseCameraPath maps a null value to Auto and rejects only
    // a word it does not know.
    if (!path) {
        std::cerr << "CAMLARK_CAMERA_PATH: \"" << asked
                  << "\" is none of auto, pipewire, v4l2; using auto\n";
        path = CameraPath::Auto;
    }
    // The V4L2 list is built on every path, because MergeCameras keeps V4L2 cameras that PipeWire
    // does not offer, even under the pipewire path.
    std::vector<CameraDescription> v4l2 = ListV4l2Cameras();
    const CameraLister lister = PipeWireLister();
    // Without a lister, refusal keeps whatever CurrentCameras cleared it to, which is empty.
    if (*path == CameraPath::V4l2 || !lister)
        return v4l2;
    ListedCameras listed = lister();
    if (refusal)
        *refusal = std::move(listed.refusal);
    return MergeCameras(std::move(v4l2), std::move(listed.cameras), *path, IsV4l2NodeBusy);
}

} // namespace

void SetPipeWireCameraLister(CameraLister lister) {
    const std::lock_guard<std::mutex> hold(overrideLock);
    pipewireLister = lister;
}

void SetCameraOverride(std::optional<std::vector<CameraDescription>> cameras) {
    const std::lock_guard<std::mutex> hold(overrideLock);
    cameraOverride = std::move(cameras);
}

std::vector<CameraDescription> CurrentCameras(std::u16string* refusal) {
    // Cleared first, so that on the override path and on the no-lister path the refusal is left
    // empty.
    if (refusal)
        refusal->clear();
    if (std::optional<std::vector<CameraDescription>> cameras = OverriddenCameras()) {
        // A test list also gets the chosen modes, so a chosen mode shows in it as well.
        ApplyChosenModes(*cameras);
        return std::move(*cameras);
    }
    std::vector<CameraDescription> cameras = MachineCameras(refusal);
    if (const char* entries = std::getenv("CAMLARK_VIRTUAL_CAMERAS")) {
        for (CameraDescription& camera : ParseVirtualCameras(entries, std::cerr))
            cameras.push_back(std::move(camera));
    }
    ApplyChosenModes(cameras);
    return cameras;
}

} // namespace platform::media
