// The machine's V4L2 cameras, read through the driver's own ioctls: which capture nodes there are,
// the mode to capture from each, and whether another open file streams one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/media/camera_list.h"

namespace platform::media {

// The machine's V4L2 video capture nodes (capture capability in the node's own device caps; no
// metadata nodes), ordered by node number. FriendlyName: the card name; Description: the driver and
// bus ("uvcvideo usb-0000:00:14.0-1"); DevicePath: /dev/v4l/by-path link when one points at the
// node, else the node. Each mode is the one ChooseV4l2Mode picks. A node the user may not open is
// listed after the others, marked accessDenied, with the name the kernel gives it in
// /sys/class/video4linux (else the node) as FriendlyName; its metadata node is left out.
std::vector<CameraDescription> ListV4l2Cameras();

// The name of the group that owns V4L2 node `node`: its number when the group has no name, video
// when the node cannot be looked at.
std::string V4l2NodeGroup(const std::string& node);

// The mode to capture from V4L2 node `node`: the driver's current format; when that is raw below
// 15 frames a second and MJPEG of the same size offers more, MJPEG at its highest rate.
std::optional<CaptureMode> ChooseV4l2Mode(const std::string& node);

// Whether V4L2 node `node` is streamed by another open file, in this process or another: the
// driver then refuses to give this one buffers (EBUSY).
bool IsV4l2NodeBusy(const std::string& node);

// Whether V4L2 node `node` offers streaming I/O (buffers of the driver's, mapped into the reader);
// a node without it can only be read().
bool OffersV4l2Streaming(const std::string& node);

} // namespace platform::media
