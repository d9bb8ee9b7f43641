#include "platform/media/gst/x11_errors.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <atomic>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/window/window_thread_calls.h"

namespace platform::media::gst {
namespace {

std::mutex toldLock;
std::bitset<256> told;
std::atomic<platform::window::WindowThreadCalls*> windowThread { nullptr };
std::atomic_flag ending = ATOMIC_FLAG_INIT;

int TellOnce(Display* display, XErrorEvent* error) {
    {
        std::lock_guard guard(toldLock);
        if (told[error->error_code])
            return 0;
        told[error->error_code] = true;
    }
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "camlark: the video window's X connection reported: %s\n", text);
    return 0;
}

// Xlib's own handler ends the program at once, from whichever thread saw the break: a streaming
// thread's exit would race the window thread that finishes the take. Xlib calls the connection's
// exit handler after this one.
int PassOverBrokenConnection(Display*) {
    return 0;
}

// In place of Xlib's exit: the connection is left dead (its calls return at once from now on) and
// the window thread ends the program, which finishes the take on its way out. Where no window
// thread carries the call, the program ends here as Xlib would end it.
void EndFromTheWindowThread(Display* display, void*) {
    // Xlib holds the connection's lock for the thread that saw the break while it calls the
    // handlers, and lets it go only in the exit it expects; held on, it would stop the window
    // thread at its next call on the connection (the sink's stop as the take is finished).
    XUnlockDisplay(display);
    if (ending.test_and_set())
        return;
    std::fprintf(stderr, "camlark: the connection to the X server broke: the program ends\n");
    platform::window::WindowThreadCalls* calls = windowThread.load();
    if (!calls || !calls->Post([] { std::exit(1); }))
        std::exit(1);
}

} // namespace

void PassOverX11Errors() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        windowThread.store(new platform::window::WindowThreadCalls); // kept to the end
        XSetErrorHandler(TellOnce);
        XSetIOErrorHandler(PassOverBrokenConnection);
    });
}

} // namespace platform::media::gst

// Every Xlib connection this process opens (the video sink's, inside GStreamer's plugin) gets the
// ending above in place of Xlib's exit; the handler belongs to each connection and cannot be set
// once it has broken.
extern "C" Display* XOpenDisplay(const char* name) {
    using Open = Display* (*)(const char*);
    static const Open open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    Display* display = open ? open(name) : nullptr;
    if (display)
        XSetIOErrorExitHandler(display, platform::media::gst::EndFromTheWindowThread, nullptr);
    return display;
}
