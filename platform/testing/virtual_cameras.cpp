/*
 * Turns the tests' VirtualCamera records into the media layer's camera descriptions and installs
 * them as the camera list override, or removes that override. IsCameraHeld and FailCamera go the
 * other way. They search the current camera list by friendly name and pass the matching camera's
 * identity to the device hold registry or to the device filter.
 */
#include "platform/testing/virtual_cameras.h"

#include <sstream>

#include "platform/media/camera_list.h"
#include "platform/media/gst/device_filter.h"
#include "platform/media/gst/device_hold.h"
#include "platform/media/v4l2/v4l2_modes.h"

namespace platform::testing {
namespace {

using platform::media::CameraDescription;

// Identity and generated path both come from the camera's position, so two cameras of one name
// still differ: camera 2 named "Cam" gets identity "test:2:Cam" and, without a devicePath, the
// path "virtual:2".
CameraDescription Describe(const VirtualCamera& camera, size_t index) {
    CameraDescription description;
    description.kind = CameraDescription::Kind::Virtual;
    if (camera.hasFriendlyName)
        description.friendlyName = camera.name;
    description.description = camera.description;
    description.devicePath = camera.devicePath.value_or("virtual:" + std::to_string(index));
    description.identity = "test:" + std::to_string(index) + ":" + camera.name;
    description.mode.format = camera.format;
    description.mode.width = camera.width;
    description.mode.height = camera.height;
    description.mode.fpsNumerator = camera.fps;
    description.mode.fpsDenominator = 1;
    description.pattern = camera.pattern;
    description.rgbPath = camera.rgbPath;
    // Only cameras without an RGB path get this format code; the others keep the description's
    // default.
    if (!camera.rgbPath)
        description.unshowableFourCc = platform::media::FourCc('B', 'A', '8', '1'); // Bayer BGGR
    description.bindToObjectFails = camera.bindToObjectFails;
    description.bindToStorageFails = camera.bindToStorageFails;
    // The modes string goes through the environment variable's own parser, wrapped as one camera
    // named "modes", and the parsed camera's modes and first mode replace the format, size and fps
    // set above. Parse errors go to a local stream that is never read; when the parser returns no
    // camera, the mode set above stays.
    if (!camera.modes.empty()) {
        std::ostringstream errors;
        for (const CameraDescription& parsed :
            platform::media::ParseVirtualCameras("name=modes,modes=" + camera.modes, errors)) {
            description.modes = parsed.modes;
            description.mode = parsed.mode;
        }
    }
    return description;
}

} // namespace

void SetVirtualCameras(std::vector<VirtualCamera> cameras) {
    std::vector<CameraDescription> described;
    for (size_t i = 0; i < cameras.size(); ++i)
        described.push_back(Describe(cameras[i], i));
    platform::media::SetCameraOverride(std::move(described));
}

void ResetCameras() {
    platform::media::SetCameraOverride(std::nullopt);
}

// Every camera of that name is checked; the answer is true as soon as one of them is held.
bool IsCameraHeld(const std::string& name) {
    for (const CameraDescription& camera : platform::media::CurrentCameras()) {
        if (camera.friendlyName == name
            && platform::media::gst::DeviceHold::IsHeld(camera.identity))
            return true;
    }
    return false;
}

// Stops at the first camera of that name whose live filter accepts the failure.
bool FailCamera(const std::string& name, const std::string& reason) {
    for (const CameraDescription& camera : platform::media::CurrentCameras()) {
        if (camera.friendlyName == name
            && platform::media::gst::DeviceFilter::FailLiveCamera(camera.identity, reason))
            return true;
    }
    return false;
}

} // namespace platform::testing
