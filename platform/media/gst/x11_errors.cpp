#include "platform/media/gst/x11_errors.h"

#include <X11/Xlib.h>

#include <bitset>
#include <cstdio>
#include <mutex>

namespace platform::media::gst {
namespace {

std::mutex toldLock;
std::bitset<256> told;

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

} // namespace

void PassOverX11Errors() {
    static std::once_flag installed;
    std::call_once(installed, [] { XSetErrorHandler(TellOnce); });
}

} // namespace platform::media::gst
