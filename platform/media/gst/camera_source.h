// The element that produces a camera's frames. Real and virtual cameras differ only here: a V4L2
// source on the camera's node, or a live test pattern paced by the camera's rate.
#pragma once

#include "platform/media/camera_list.h"
#include "platform/media/gst/gst_handles.h"

namespace platform::media::gst {

// The caps the camera delivers in its mode: raw video of its format, image/jpeg for MJPEG, or, for
// a camera without an RGB path, a Bayer mosaic that no converter here takes.
CapsHandle DeliveredCaps(const CameraDescription& camera);

// Marks `camera` as one without an RGB path, with the format and size of the first of `caps`
// (none when there are none).
void DescribeUnshowableFormat(const GstCaps* caps, CameraDescription& camera);

// A bin with one "src" pad delivering DeliveredCaps(camera), or an empty handle when an element is
// missing.
ElementHandle MakeCameraSource(const CameraDescription& camera);

// videotestsrc's foreground colour (0xAARRGGBB) for a solid colour name, or 0 when `pattern` is a
// test pattern name.
uint32_t SolidColour(const std::string& pattern);

} // namespace platform::media::gst
