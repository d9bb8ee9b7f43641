// PipeWire's camera nodes (media.class Video/Source, media.role Camera), found through GStreamer's
// PipeWire device provider and read through pipewiresrc.
#pragma once

#include <vector>

#include "platform/media/camera_list.h"
#include "platform/media/gst/gst_handles.h"

namespace platform::media::gst {

// The camera nodes PipeWire has now, in the order the daemon lists them; none when no daemon
// answers, and none with the portal's reason when it refuses them. FriendlyName: the node's
// description (else its name); Description and DevicePath: its object.path (else its node.name);
// the mode: the node's first format that fixes to one of ours.
ListedCameras ListPipeWireCameras();

// The camera a PipeWire node with `properties` (the device's pipewire-proplist) and formats `caps`
// stands for, or nothing when the node is no camera.
std::optional<CameraDescription> DescribePipeWireNode(
    const GstStructure* properties, const GstCaps* caps);

// The pipewiresrc element that reads `camera`, on the remote the camera portal opened when there
// is one.
ElementHandle MakePipeWireSource(const CameraDescription& camera);

} // namespace platform::media::gst
