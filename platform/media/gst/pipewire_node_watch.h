// pipewiresrc waits for ever when its node goes away (the camera unplugged, its producer ended,
// the daemon restarted). The watch tells that as a camera does: an error on the source's bus.
#pragma once

#include <string>

#include "platform/media/gst/gst_handles.h"

namespace platform::media::gst {

// Watches, for as long as `source` lives, the PipeWire node of serial `serial` that it reads, and
// posts a resource error from `source` once the node is gone. False when the daemon cannot be
// reached for it.
bool WatchPipeWireNode(GstElement* source, const std::string& serial);

} // namespace platform::media::gst
