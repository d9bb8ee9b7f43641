/*
 * Reads the camera path from its environment word and merges the V4L2 and PipeWire camera lists.
 * Each physical camera appears once, read through the path the word picks. V4L2 order is kept, and
 * each matched PipeWire node takes its V4L2 camera's place.
 */
#include "platform/media/camera_paths.h"

#include <algorithm>
#include <cstring>

namespace platform::media {

std::optional<CameraPath> ParseCameraPath(const char* value) {
    // The comparison is case-sensitive, so "Auto" is rejected as unknown.
    if (!value || !*value || std::strcmp(value, "auto") == 0)
        return CameraPath::Auto;
    if (std::strcmp(value, "pipewire") == 0)
        return CameraPath::PipeWire;
    if (std::strcmp(value, "v4l2") == 0)
        return CameraPath::V4l2;
    return std::nullopt;
}

std::vector<CameraDescription> MergeCameras(std::vector<CameraDescription> v4l2,
    std::vector<CameraDescription> pipewire, CameraPath path,
    const std::function<bool(const std::string& node)>& isBusy) {
    if (path == CameraPath::V4l2)
        return v4l2;
    // Marks the PipeWire nodes already paired with a V4L2 camera, so the second loop does not list
    // them again.
    std::vector<bool> taken(pipewire.size(), false);
    std::vector<CameraDescription> cameras;
    for (CameraDescription& camera : v4l2) {
        // Only the first PipeWire node reading this node is paired with it. Any other node reading
        // it is appended at the end.
        const auto same = std::find_if(pipewire.begin(), pipewire.end(),
            [&](const CameraDescription& node) { return node.v4l2Node == camera.node; });
        if (same == pipewire.end()) {
            cameras.push_back(std::move(camera));
            continue;
        }
        taken[same - pipewire.begin()] = true;
        // isBusy is asked only under Auto, and only for a camera that PipeWire also offers.
        const bool throughPipeWire = path == CameraPath::PipeWire || isBusy(camera.node);
        cameras.push_back(std::move(throughPipeWire ? *same : camera));
    }
    // The unpaired PipeWire cameras follow in their own order.
    for (size_t i = 0; i < pipewire.size(); ++i) {
        if (!taken[i])
            cameras.push_back(std::move(pipewire[i]));
    }
    return cameras;
}

} // namespace platform::media
