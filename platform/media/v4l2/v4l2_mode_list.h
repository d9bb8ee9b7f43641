// A V4L2 camera's modes, read through VIDIOC_ENUM_FMT, ENUM_FRAMESIZES and ENUM_FRAMEINTERVALS,
// and setting one with VIDIOC_S_FMT and S_PARM.
#pragma once

#include <string>
#include <vector>

#include "platform/media/camera_list.h"

namespace platform::media {

// Every mode node `node` offers in a format the layer can take.
std::vector<CaptureMode> ListV4l2Modes(const std::string& node);

// Sets node `node` to `mode`: empty when the driver took it as asked, else why not (the driver's
// error, or the format, size or rate it gave instead; it is then set back to what it had).
std::string SetV4l2Mode(const std::string& node, const CaptureMode& mode);

} // namespace platform::media
