// Turning a picture with videoflip. The element copies every frame even when it turns nothing;
// while it turns nothing it passes frames through untouched instead, so that the filter before it
// writes straight into the buffers of the sink after it.
#pragma once

#include <gst/gst.h>

namespace platform::media::gst {

// Flips the frames that pass `flip` (a videoflip) left to right, or passes them through untouched.
// Safe on a running stream.
void SetHorizontalFlip(GstElement* flip, bool horizontal);

} // namespace platform::media::gst
