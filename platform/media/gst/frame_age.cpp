/*
 * Turns the frame's time stamp into running time through its segment and subtracts that from the
 * clock's time less the base time: clock 7.2 s, base 5 s and captured 2.15 s give 50 ms.
 */
#include "platform/media/gst/frame_age.h"

namespace platform::media::gst {

double FrameAgeMs(
    GstClock* clock, GstClockTime baseTime, const GstSegment* segment, GstBuffer* frame) {
    if (!clock || !segment || !frame || !GST_BUFFER_PTS_IS_VALID(frame))
        return 0;
    GstClockTime captured
        = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(frame));
    GstClockTime now = gst_clock_get_time(clock) - baseTime;
    if (captured == GST_CLOCK_TIME_NONE || now < captured)
        return 0;
    return static_cast<double>(now - captured) / 1e6;
}

} // namespace platform::media::gst
