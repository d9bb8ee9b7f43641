// The H.264 encoders GStreamer may have, fastest first, and the one that works on this machine:
// its element exists, takes the stream, and opens (a hardware encoder without its device does
// not).
#pragma once

#include "platform/media/gst/gst_handles.h"

namespace platform::media::gst {

struct H264Encoder {
    const char* element;
    // Sets the element for real time at `quality` (0 the smallest file, 1 the best picture).
    void (*configure)(GstElement* encoder, double quality);
};

// The fastest encoder that works; null when none does. Looked for once a process.
const H264Encoder* WorkingH264Encoder();

} // namespace platform::media::gst
