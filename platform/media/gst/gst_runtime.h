// GStreamer is started on the first use of a media object, once per process.
#pragma once

namespace platform::media::gst {

// Initialises GStreamer when it is not yet; false when it cannot start (then no media object
// works).
bool EnsureGstreamer();

} // namespace platform::media::gst
