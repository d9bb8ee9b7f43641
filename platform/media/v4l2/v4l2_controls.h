// A V4L2 camera's controls, read through VIDIOC_QUERY_EXT_CTRL and VIDIOC_QUERYMENU, their values
// through VIDIOC_G_EXT_CTRLS, and set through VIDIOC_S_EXT_CTRLS.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::media {

struct V4l2Control {
    uint32_t id = 0;
    uint32_t type = 0; // V4L2_CTRL_TYPE_INTEGER, BOOLEAN, MENU or BUTTON
    std::string name;
    int64_t minimum = 0;
    int64_t maximum = 0;
    int64_t step = 1;
    int64_t defaultValue = 0;
    uint32_t flags = 0; // V4L2_CTRL_FLAG_*
    std::vector<std::pair<int64_t, std::string>> menu; // value, name
};

// The controls of node `node` a user sets: integers, booleans, menus and buttons, in the driver's
// order; class headings, compound and disabled controls are left out.
std::vector<V4l2Control> ListV4l2Controls(const std::string& node);
std::optional<int64_t> GetV4l2Control(const std::string& node, uint32_t id);
// Sets control `id` to `value`: empty when the driver took it, else the driver's reason (and its
// errno in `error`).
std::string SetV4l2Control(
    const std::string& node, uint32_t id, int64_t value, int* error = nullptr);
// Whether `error` says that the node has gone (its camera unplugged).
bool IsGoneError(int error);

} // namespace platform::media
