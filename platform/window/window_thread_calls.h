// Calls carried from any thread to the window thread, where the window framework runs them between
// its other messages. The media framework's streaming threads hand their reports over this way.
#pragma once

#include <functional>
#include <memory>

namespace platform::window {

class WindowThreadCalls {
public:
    // Made on the window thread, which runs the calls posted to it.
    WindowThreadCalls();
    // Calls posted and not run yet are dropped.
    ~WindowThreadCalls();
    WindowThreadCalls(const WindowThreadCalls&) = delete;
    WindowThreadCalls& operator=(const WindowThreadCalls&) = delete;

    // From any thread, without waiting: `call` runs on the window thread, after the calls posted
    // before it. False, and `call` is dropped, when no window framework runs in this process to
    // carry it.
    bool Post(std::function<void()> call);

private:
    struct Receiver;
    std::unique_ptr<Receiver> receiver_;
};

} // namespace platform::window
