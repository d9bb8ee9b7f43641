// Tells when the push of a buffer out of a pad has returned: for a sink without a handoff
// (ximagesink), that is when the sink has waited for the frame's time and drawn it. A tracer on
// GStreamer's tracing hooks sees every push of the process; it calls back for the watched pads.
#pragma once

#include <gst/gst.h>

namespace bench {

// Called on the pushing thread once the push of a buffer stamped `pts` out of `pad` returned.
using PushReturned = void (*)(GstPad* pad, GstClockTime pts, void* data);

// Calls `returned` with `data` after each push out of `pad` from now on, until Unwatch. Call after
// GStreamer is initialised.
void WatchPushes(GstPad* pad, PushReturned returned, void* data);
// Stops calling back for `pad`.
void UnwatchPushes(GstPad* pad);

} // namespace bench
