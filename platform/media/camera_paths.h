// Which path each camera is read through when it is there both as a V4L2 node and as a PipeWire
// node: CAMLARK_CAMERA_PATH=auto (the default), pipewire or v4l2.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/camera_list.h"

namespace platform::media {

enum class CameraPath { Auto, PipeWire, V4l2 };

// The path CAMLARK_CAMERA_PATH's `value` names; Auto for none; nothing for a word it does not know.
std::optional<CameraPath> ParseCameraPath(const char* value);

// The cameras listed once each, V4L2 cameras first in their order, then PipeWire's that read no
// listed V4L2 node:
// - V4l2: only the V4L2 cameras;
// - PipeWire: a V4L2 camera that PipeWire also offers is read through PipeWire, in its place;
// - Auto: so too, but only while `isBusy` tells the V4L2 node is streamed by another program.
// A PipeWire camera and a V4L2 camera are the same when the PipeWire node reads the V4L2 node.
std::vector<CameraDescription> MergeCameras(std::vector<CameraDescription> v4l2,
    std::vector<CameraDescription> pipewire, CameraPath path,
    const std::function<bool(const std::string& node)>& isBusy);

} // namespace platform::media
