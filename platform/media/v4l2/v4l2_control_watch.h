// The driver's control events of one V4L2 node, followed on a thread of its own: the watch
// subscribes to a change of value or flags of each control (VIDIOC_SUBSCRIBE_EVENT), waits for
// them (POLLPRI) and dequeues them (VIDIOC_DQEVENT), handing each to `told` on that thread. A node
// that goes away is told as a last event.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/v4l2/v4l2_node.h"

namespace platform::media {

struct V4l2ControlEvent {
    uint32_t id = 0;
    uint32_t changes = 0; // V4L2_EVENT_CTRL_CH_*
    int64_t value = 0;
    uint32_t flags = 0; // V4L2_CTRL_FLAG_*
    bool gone = false; // the node went away (its camera unplugged): the last event told
};

class V4l2ControlWatch {
public:
    using Told = std::function<void(const V4l2ControlEvent&)>;

    // Follows controls `ids` of node `path`; IsWatching() false when the driver offers no events.
    V4l2ControlWatch(const std::string& path, const std::vector<uint32_t>& ids, Told told);
    // Stops the thread; `told` is not called once this returns.
    ~V4l2ControlWatch();
    V4l2ControlWatch(const V4l2ControlWatch&) = delete;
    V4l2ControlWatch& operator=(const V4l2ControlWatch&) = delete;

    bool IsWatching() const { return thread_.joinable(); }

private:
    void Run();
    void DequeueAll();

    V4l2Node node_;
    int wake_ = -1; // an eventfd written to stop the thread
    Told told_;
    std::thread thread_;
};

} // namespace platform::media
