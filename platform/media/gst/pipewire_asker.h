// Work that waits on another process (the PipeWire daemon, the camera portal), done on a thread of
// its own so that the thread that asks, the window's among them, waits no longer than it chooses.
#pragma once

#include <chrono>
#include <functional>

namespace platform::media::gst {

enum class Asked {
    InTime, // the work has finished
    Late, // the work has not finished by the deadline; it goes on, and what it finds later is
          // the work's own to keep or drop
    StillWaiting, // work that came late before is still waiting: `work` is not run
};

// Runs `work` on a thread of its own and waits for it at most `deadline`. One piece of work runs
// at a time; while work that came late runs on, every ask returns at once.
Asked AskPipeWire(std::function<void()> work, std::chrono::milliseconds deadline);

} // namespace platform::media::gst
