// The /dev/v4l/by-id name of a V4L2 node: udev names a USB camera there by vendor, product and
// serial, so the name stays when the camera moves to another port. A camera without a serial gets
// a name of its vendor and product alone, which identical cameras share (udev gives them one link,
// which moves between them): that name is no camera's own.
#pragma once

#include <optional>
#include <string>

namespace platform::media {

// The first /dev/v4l/by-id link (in name order) that resolves to `node`, when the USB device
// behind the node has a serial number; nothing otherwise.
std::optional<std::string> ByIdLinkOf(const std::string& node);

} // namespace platform::media
