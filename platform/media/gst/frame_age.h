// How old a frame is when a renderer shows it: the pipeline clock's now less the frame's time as
// running time, the same reckoning for every renderer and for the benchmarks' bare pipelines.
#pragma once

#include <gst/gst.h>

namespace platform::media::gst {

// 0 when the age cannot be told (no clock, no segment, no time stamp, or a frame from the future).
double FrameAgeMs(
    GstClock* clock, GstClockTime baseTime, const GstSegment* segment, GstBuffer* frame);

} // namespace platform::media::gst
