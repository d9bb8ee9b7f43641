// The process's PipeWire device provider: the camera nodes there are now, and a watch on the node
// a pipewiresrc reads, since pipewiresrc waits for ever when its node goes away (the camera
// unplugged, its producer ended). The watch tells that as a camera does: an error on the source's
// bus.
#pragma once

#include <functional>
#include <string>

#include "platform/media/gst/gst_handles.h"

namespace platform::media::gst {

// Calls `use` with each device the provider has now; false when no daemon can be reached. Starting
// the provider waits for the daemon, without limit: off the window thread.
bool ForEachPipeWireDevice(const std::function<void(GstDevice*)>& use);

// Watches, for as long as `source` lives, the PipeWire node of serial `serial` that it reads, and
// posts a resource error from `source` once the node is gone. False when no provider runs on a
// daemon that is still there; waits for nothing.
bool WatchPipeWireNode(GstElement* source, const std::string& serial);

// `listener(arrived, path)` is called, on the provider's thread, for each camera node that comes
// or goes while a provider runs (path: the node's object.path, else its node.name); null stops it.
void SetPipeWireDeviceListener(std::function<void(bool arrived, const std::string& path)> listener);

} // namespace platform::media::gst
