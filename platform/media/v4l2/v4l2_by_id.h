// The /dev/v4l/by-id name of a V4L2 node: udev names a USB camera there by vendor, product and
// serial, so the name stays when the camera moves to another port.
#pragma once

#include <optional>
#include <string>

namespace platform::media {

// The first /dev/v4l/by-id link (in name order) that resolves to `node`; nothing when none does.
std::optional<std::string> ByIdLinkOf(const std::string& node);

} // namespace platform::media
