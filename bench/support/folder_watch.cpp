#include "bench/stills/written_files.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace bench {

WrittenFiles::WrittenFiles(const std::string& folder) {
    notify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    stop_ = eventfd(0, EFD_CLOEXEC);
    if (notify_ < 0 || stop_ < 0)
        return;
    watch_ = inotify_add_watch(notify_, folder.c_str(), IN_CLOSE_WRITE);
    if (watch_ >= 0)
        thread_ = std::thread([this] { Watch(); });
}

WrittenFiles::~WrittenFiles() {
    if (thread_.joinable()) {
        uint64_t one = 1;
        ssize_t ignored = write(stop_, &one, sizeof one);
        (void)ignored;
        thread_.join();
    }
    if (notify_ >= 0)
        close(notify_);
    if (stop_ >= 0)
        close(stop_);
}

void WrittenFiles::Watch() {
    alignas(inotify_event) char events[64 * 1024];
    for (;;) {
        pollfd ready[2] = { { notify_, POLLIN, 0 }, { stop_, POLLIN, 0 } };
        if (poll(ready, 2, -1) < 0 && errno != EINTR)
            return;
        if (ready[1].revents != 0)
            return;
        ssize_t got = read(notify_, events, sizeof events);
        for (ssize_t at = 0; got > 0 && at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->mask & IN_CLOSE_WRITE)
                closed_.fetch_add(1);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace bench
