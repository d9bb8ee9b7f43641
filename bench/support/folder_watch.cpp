/*
 * The constructor opens an inotify descriptor and an eventfd, and starts the thread running Watch
 * only if the folder watch is added. Watch blocks in poll on both descriptors, hands each event to
 * Take, and returns once the eventfd becomes readable. Take updates the atomic count and, under
 * the mutex, the time maps that openedAt and closedAt read from other threads. The destructor
 * signals the eventfd and joins the thread before closing the descriptors, so the thread is never
 * left polling a closed one.
 */
#include "bench/support/folder_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "bench/support/process_usage.h"

namespace bench {

FolderWatch::FolderWatch(const std::string& folder) {
    notify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    stop_ = eventfd(0, EFD_CLOEXEC);
    if (notify_ < 0 || stop_ < 0)
        return;
    // Only open and close-after-write events are asked for. If adding the watch fails, no thread
    // starts and closedAfterWriting reports -1.
    watch_ = inotify_add_watch(notify_, folder.c_str(), IN_OPEN | IN_CLOSE_WRITE);
    if (watch_ >= 0)
        thread_ = std::thread([this] { Watch(); });
}

FolderWatch::~FolderWatch() {
    if (thread_.joinable()) {
        uint64_t one = 1;
        // Writing 1 makes the eventfd readable, which wakes the thread's poll.
        ssize_t ignored = write(stop_, &one, sizeof one);
        (void)ignored;
        thread_.join();
    }
    if (notify_ >= 0)
        close(notify_);
    if (stop_ >= 0)
        close(stop_);
}

double FolderWatch::openedAt(const std::string& name) const {
    std::lock_guard guard(lock_);
    auto found = opened_.find(name);
    return found == opened_.end() ? -1 : found->second;
}

double FolderWatch::closedAt(const std::string& name) const {
    std::lock_guard guard(lock_);
    auto found = closedTimes_.find(name);
    return found == closedTimes_.end() ? -1 : found->second;
}

void FolderWatch::Watch() {
    // Aligned so the start of each record can be read as an inotify_event; one read may return
    // several variable-length records.
    alignas(inotify_event) char events[64 * 1024];
    for (;;) {
        pollfd ready[2] = { { notify_, POLLIN, 0 }, { stop_, POLLIN, 0 } };
        if (poll(ready, 2, -1) < 0 && errno != EINTR)
            return;
        // The stop signal wins: file events still pending at that moment are not taken.
        if (ready[1].revents != 0)
            return;
        ssize_t got = read(notify_, events, sizeof events);
        // Every event from one read gets the same time, taken after the read.
        double now = BootClockSeconds();
        for (ssize_t at = 0; got > 0 && at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            Take(event->len > 0 ? event->name : "", event->mask, now);
            // Each record is a header followed by `len` bytes of padded name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

void FolderWatch::Take(const char* name, uint32_t mask, double now) {
    // Counted outside the lock, so closedAfterWriting needs no lock.
    if (mask & IN_CLOSE_WRITE)
        closed_.fetch_add(1);
    std::lock_guard guard(lock_);
    // emplace keeps the first open time, while the close time is overwritten so the last one wins.
    // Events on the folder itself carry the empty name.
    if (mask & IN_OPEN)
        opened_.emplace(name, now);
    if (mask & IN_CLOSE_WRITE)
        closedTimes_[name] = now;
}

} // namespace bench
