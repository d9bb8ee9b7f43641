/*
 * Runs the control-event thread the header describes. The constructor subscribes each id and
 * starts Run only when at least one subscription took and the eventfd was made. Run polls the node
 * for priority events and the eventfd for a stop, handing each dequeued control event to told_ on
 * that thread. The destructor writes the eventfd and joins before closing it and unsubscribing
 * every event.
 */
#include "platform/media/v4l2/v4l2_control_watch.h"

#include <cerrno>
#include <cstdint>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::media {
namespace {

bool Subscribe(const V4l2Node& node, uint32_t id) {
    v4l2_event_subscription subscription {};
    subscription.type = V4L2_EVENT_CTRL;
    subscription.id = id;
    return node.Ask(VIDIOC_SUBSCRIBE_EVENT, &subscription);
}

} // namespace

V4l2ControlWatch::V4l2ControlWatch(
    const std::string& path, const std::vector<uint32_t>& ids, Told told)
    : node_(path), told_(std::move(told)) {
    if (!node_.IsOpen())
        return;
    // One accepted subscription is enough; refusals for the other ids are ignored.
    bool any = false;
    for (uint32_t id : ids)
        any |= Subscribe(node_, id);
    // wake_ stays -1 with no subscription, so no thread starts and IsWatching is false.
    wake_ = any ? eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC) : -1;
    if (wake_ >= 0)
        thread_ = std::thread([this] { Run(); });
}

V4l2ControlWatch::~V4l2ControlWatch() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // Writing 1 makes the eventfd readable, which ends Run.
        if (write(wake_, &one, sizeof one) == sizeof one)
            thread_.join();
        else
            thread_.detach(); // cannot happen with an eventfd; never wait for ever
    }
    if (wake_ >= 0)
        close(wake_);
    if (node_.IsOpen()) {
        v4l2_event_subscription all {};
        all.type = V4L2_EVENT_ALL;
        node_.Ask(VIDIOC_UNSUBSCRIBE_EVENT, &all);
    }
}

void V4l2ControlWatch::Run() {
    for (;;) {
        pollfd waits[2] = { { node_.Descriptor(), POLLPRI, 0 }, { wake_, POLLIN, 0 } };
        // No timeout: the thread only wakes for an event, a stop or a signal, which is retried.
        const int ready = poll(waits, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // The stop is checked before any event, so nothing is told once the destructor has asked
        // to stop.
        if (ready < 0 || waits[1].revents != 0)
            return;
        if (waits[0].revents & POLLPRI)
            DequeueAll();
        // A camera that went away reports an error and has nothing more to tell.
        if (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            V4l2ControlEvent gone;
            gone.gone = true;
            told_(gone);
            return;
        }
    }
}

void V4l2ControlWatch::DequeueAll() {
    v4l2_event event {};
    // The driver refuses VIDIOC_DQEVENT once the queue is empty, which ends the loop.
    while (node_.Ask(VIDIOC_DQEVENT, &event)) {
        if (event.type != V4L2_EVENT_CTRL)
            continue;
        V4l2ControlEvent told;
        told.id = event.id;
        told.changes = event.u.ctrl.changes;
        // A 64-bit control carries its value in value64; every other type uses value.
        told.value = event.u.ctrl.type == V4L2_CTRL_TYPE_INTEGER64 ? event.u.ctrl.value64
                                                                   : event.u.ctrl.value;
        told.flags = event.u.ctrl.flags;
        told_(told);
    }
}

} // namespace platform::media
