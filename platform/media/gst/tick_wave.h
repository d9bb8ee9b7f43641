// The virtual microphones' "ticks" wave: silence, with a short click at the start of each second
// of the stream, for measuring how the sound of a take lines up with its picture. (audiotestsrc's
// own ticks come one buffer before each second.)
#pragma once

#include "platform/media/gst/gst_handles.h"

namespace platform::media::gst {

// Makes the audiotestsrc `source`, delivering 16-bit samples at `rate` in `channels`, play
// clicks of `freq` Hz.
void AddTicks(GstElement* source, int rate, int channels, double freq);

} // namespace platform::media::gst
