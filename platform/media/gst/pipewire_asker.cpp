#include "platform/media/gst/pipewire_asker.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::media::gst {
namespace {

struct Asker {
    std::mutex lock;
    std::condition_variable finished;
    bool running = false;
    bool late = false; // the running work missed its deadline
    unsigned long ended = 0; // how many works have finished
};

// Never destroyed: a work that never ends keeps using it until the process does.
Asker& TheAsker() {
    static Asker* asker = new Asker;
    return *asker;
}

} // namespace

Asked AskPipeWire(std::function<void()> work, std::chrono::milliseconds deadline) {
    Asker& asker = TheAsker();
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::unique_lock<std::mutex> hold(asker.lock);
    if (asker.late)
        return Asked::StillWaiting;
    // Another thread's work, in time so far: this one waits for its turn within its own deadline.
    if (!asker.finished.wait_until(hold, end, [&] { return !asker.running || asker.late; }))
        return Asked::Late;
    if (asker.late)
        return Asked::StillWaiting;
    asker.running = true;
    const unsigned long mine = asker.ended + 1;
    std::thread([&asker, work = std::move(work)] {
        work();
        const std::lock_guard<std::mutex> done(asker.lock);
        asker.running = false;
        asker.late = false;
        ++asker.ended;
        asker.finished.notify_all();
    }).detach();
    if (asker.finished.wait_until(hold, end, [&] { return asker.ended >= mine; }))
        return Asked::InTime;
    asker.late = true;
    asker.finished.notify_all();
    return Asked::Late;
}

} // namespace platform::media::gst
