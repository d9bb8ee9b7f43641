// The background of a native X11 window: what the X server paints by itself into every part of the
// window that is exposed (uncovered, mapped again), at once, without waiting for the program.
#pragma once

#include <cstdint>

class QImage;
struct xcb_connection_t;

namespace platform::window {

// The toolkit's own connection to the X server, or null where it runs on another window system.
xcb_connection_t* X11Connection();
// Makes plain black the background of `window`; what the window shows now does not change.
void SetBlackBackground(uint32_t window);
// Makes `picture`, scaled to the window's size, the background of `window`, and shows it now.
void SetPictureBackground(uint32_t window, const QImage& picture);
// The size of `window` in the X server's pixels; false when it cannot be read.
bool GetWindowPixelSize(uint32_t window, int* width, int* height);

} // namespace platform::window
