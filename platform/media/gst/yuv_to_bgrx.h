// An element that converts the YUV frames cameras deliver (YUY2, UYVY, I420, Y42B, NV12) to the
// grabber's 32-bit BGRx with libyuv's vector code, several times faster than videoconvert, in the
// frame's own colour matrix and range. Any other frame passes through untouched, for a
// videoconvert after it to convert.
#pragma once

namespace platform::media::gst {

inline constexpr const char* kYuvToBgrxElement = "camlarkyuvtobgrx";

// Registers the element with GStreamer (once); false when it cannot be.
bool RegisterYuvToBgrx();

} // namespace platform::media::gst
