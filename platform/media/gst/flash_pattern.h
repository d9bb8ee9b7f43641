// The virtual cameras' "flash" pattern: black, with one white frame at the start of each second
// of the stream, for measuring how the sound of a take lines up with its picture.
#pragma once

#include "platform/media/gst/gst_handles.h"

namespace platform::media::gst {

// Makes the videotestsrc `source` draw the pattern.
void AddFlashes(GstElement* source);

} // namespace platform::media::gst
