/*
 * Reads and sets a V4L2 camera's controls. Each function opens its own V4l2Node on the path and
 * closes it on return, so no state lasts between calls. ListV4l2Controls walks the driver's
 * control ids upward and keeps the kinds IsUserSet accepts, filling menus through ReadMenu.
 * GetV4l2Control and SetV4l2Control read and write one control's current value through the
 * extended-control ioctls.
 */
#include "platform/media/v4l2/v4l2_controls.h"

#include <cerrno>
#include <cstring>
#include <linux/videodev2.h>

#include "platform/media/v4l2/v4l2_node.h"

namespace platform::media {
namespace {

// Upper bound on queries in ListV4l2Controls, so a driver that keeps answering cannot keep the
// walk going forever.
constexpr uint32_t kMostControls = 1024;

bool IsUserSet(uint32_t type) {
    return type == V4L2_CTRL_TYPE_INTEGER || type == V4L2_CTRL_TYPE_BOOLEAN
        || type == V4L2_CTRL_TYPE_MENU || type == V4L2_CTRL_TYPE_BUTTON;
}

void ReadMenu(const V4l2Node& node, V4l2Control& control) {
    // Asks each index from minimum to maximum, but at most 256 of them: a menu of 0..1000 stops
    // after index 255.
    for (int64_t value = control.minimum; value <= control.maximum && value - control.minimum < 256;
         ++value) {
        v4l2_querymenu item {};
        item.id = control.id;
        item.index = uint32_t(value);
        // Indices the driver refuses are skipped, so a menu may have gaps; each kept entry holds
        // its own value, not its position.
        if (node.Ask(VIDIOC_QUERYMENU, &item)) {
            const char* name = reinterpret_cast<const char*>(item.name);
            // The name array need not end in a NUL; strnlen keeps the copy inside it.
            control.menu.emplace_back(value, std::string(name, strnlen(name, sizeof item.name)));
        }
    }
}

} // namespace

std::vector<V4l2Control> ListV4l2Controls(const std::string& path) {
    std::vector<V4l2Control> controls;
    const V4l2Node node(path);
    if (!node.IsOpen())
        return controls;
    uint32_t id = 0;
    for (uint32_t count = 0; count < kMostControls; ++count) {
        v4l2_query_ext_ctrl query {};
        // The next-control flag asks for the first control with an id above `id`, so starting at 0
        // yields the driver's first control.
        query.id = id | V4L2_CTRL_FLAG_NEXT_CTRL;
        if (!node.Ask(VIDIOC_QUERY_EXT_CTRL, &query) || query.id <= id)
            break;
        id = query.id;
        // Skipped controls have already advanced `id`, so the walk still moves past them.
        if (!IsUserSet(query.type) || (query.flags & V4L2_CTRL_FLAG_DISABLED))
            continue;
        V4l2Control control;
        control.id = query.id;
        control.type = query.type;
        control.name = std::string(query.name, strnlen(query.name, sizeof query.name));
        control.minimum = query.minimum;
        control.maximum = query.maximum;
        control.step = int64_t(query.step);
        control.defaultValue = query.default_value;
        control.flags = query.flags;
        if (control.type == V4L2_CTRL_TYPE_MENU)
            ReadMenu(node, control);
        controls.push_back(std::move(control));
    }
    return controls;
}

std::optional<int64_t> GetV4l2Control(const std::string& path, uint32_t id) {
    const V4l2Node node(path);
    v4l2_ext_control control {};
    control.id = id;
    v4l2_ext_controls list {};
    list.which = V4L2_CTRL_WHICH_CUR_VAL;
    list.count = 1;
    list.controls = &control;
    if (!node.IsOpen() || !node.Ask(VIDIOC_G_EXT_CTRLS, &list))
        return std::nullopt;
    return int64_t { control.value };
}

std::string SetV4l2Control(const std::string& path, uint32_t id, int64_t value, int* error) {
    // Zeroed first, so a caller sees 0 whenever the call succeeds.
    if (error)
        *error = 0;
    const V4l2Node node(path);
    if (!node.IsOpen()) {
        if (error)
            *error = errno;
        // The reason comes from the errno that the failed open left behind.
        return std::strerror(errno);
    }
    v4l2_ext_control control {};
    control.id = id;
    control.value = int32_t(value);
    v4l2_ext_controls list {};
    list.which = V4L2_CTRL_WHICH_CUR_VAL;
    list.count = 1;
    list.controls = &control;
    if (!node.Ask(VIDIOC_S_EXT_CTRLS, &list)) {
        if (error)
            *error = errno;
        return std::strerror(errno);
    }
    return {};
}

bool IsGoneError(int error) {
    // ENODEV, ENOENT and ENXIO count as the node having vanished; any other errno is a refusal
    // from a node that is still there.
    return error == ENODEV || error == ENOENT || error == ENXIO;
}

} // namespace platform::media
