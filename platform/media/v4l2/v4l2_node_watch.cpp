/*
 * Reports V4L2 nodes and by-id links appearing and vanishing, through inotify on a thread the
 * constructor starts after all watches are in place. The thread polls the inotify descriptor
 * together with an eventfd; the destructor writes to the eventfd so that poll returns, then joins.
 * Read turns each event into a call of the callback. It also re-adds the /dev/v4l and by-id
 * watches when those folders appear again. Once the thread runs, only it changes the watch ids.
 */
#include "platform/media/v4l2/v4l2_node_watch.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform::media::v4l2 {
namespace {

constexpr const char* kDev = "/dev";
constexpr const char* kV4l = "/dev/v4l";
constexpr const char* kById = "/dev/v4l/by-id";
constexpr uint32_t kComings = IN_CREATE | IN_MOVED_TO;
constexpr uint32_t kGoings = IN_DELETE | IN_MOVED_FROM;
// udev sets a new node's group and mode after the kernel made it: only then can it be opened.
constexpr uint32_t kNodeEvents = kComings | kGoings | IN_ATTRIB;

bool IsVideoNode(const char* name) {
    // A prefix match only, so video0 and video12 both count.
    return std::strncmp(name, "video", 5) == 0;
}

} // namespace

V4l2NodeWatch::V4l2NodeWatch(Changed changed) : changed_(std::move(changed)) {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // If either descriptor is missing, no watch or thread is set up, and inotify_ at -1 makes
    // IsWatching false.
    if (inotify_ < 0 || stop_ < 0) {
        if (inotify_ >= 0)
            close(inotify_);
        inotify_ = -1;
        return;
    }
    dev_ = inotify_add_watch(inotify_, kDev, kNodeEvents);
    WatchFolders();
    // Started last, so Run sees the descriptors and watch ids already set.
    thread_ = std::thread([this] { Run(); });
}

V4l2NodeWatch::~V4l2NodeWatch() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // Any nonzero count wakes the poll in Run; the write is retried on EINTR so the join is
        // not left waiting.
        while (write(stop_, &one, sizeof one) < 0 && errno == EINTR) { }
        thread_.join();
    }
    if (inotify_ >= 0)
        close(inotify_);
    if (stop_ >= 0)
        close(stop_);
}

// /dev/v4l and its by-id folder come with the first camera and go with the last one: each is
// watched again once it is there.
void V4l2NodeWatch::WatchFolders() {
    // These fail while a folder is absent, leaving the id at -1, which matches no event. Adding a
    // watch to a folder already watched returns its existing id.
    v4l_ = inotify_add_watch(inotify_, kV4l, kComings | IN_DONT_FOLLOW);
    byId_ = inotify_add_watch(inotify_, kById, kComings | kGoings);
}

void V4l2NodeWatch::Run() {
    pollfd waits[2] = { { inotify_, POLLIN, 0 }, { stop_, POLLIN, 0 } };
    for (;;) {
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A stop request ends the loop even if inotify events are still pending.
        if (waits[1].revents)
            return;
        if (waits[0].revents & POLLIN)
            Read();
    }
}

void V4l2NodeWatch::Read() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = read(inotify_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so the draining ends when read fails with nothing left.
        if (length <= 0)
            return;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the fixed header followed by `len` bytes of padded name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const char* name = event->len ? event->name : "";
            // IN_ATTRIB counts as an arrival, so a node is reported again once udev has set its
            // group and mode.
            const bool arrived = (event->mask & (kComings | IN_ATTRIB)) != 0;
            if (event->wd == dev_ && IsVideoNode(name))
                changed_(arrived, std::string(kDev) + "/" + name);
            else if (event->wd == byId_ && event->len)
                changed_(arrived, std::string(kById) + "/" + name);
            // Either folder that has just appeared is watched again.
            if ((event->wd == dev_ && std::strcmp(name, "v4l") == 0 && arrived)
                || (event->wd == v4l_ && std::strcmp(name, "by-id") == 0))
                WatchFolders();
        }
    }
}

} // namespace platform::media::v4l2
