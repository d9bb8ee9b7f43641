// Reading what an X server of a test's own shows: a pixel of a window or of the screen, and the
// point of the main window where the picture of the fault child's 160x120 camera lies.
#pragma once

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace camlark::test {

struct Point {
    int x;
    int y;
};

// The colour 0xRRGGBB at `at` in `window`, or -1 when it cannot be read.
inline long ColourAt(xcb_connection_t* connection, xcb_window_t window, Point at) {
    xcb_get_image_cookie_t cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
        static_cast<int16_t>(at.x), static_cast<int16_t>(at.y), 1, 1, ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection, cookie, nullptr), &std::free);
    if (!reply || xcb_get_image_data_length(reply.get()) < 3)
        return -1;
    const uint8_t* pixel = xcb_get_image_data(reply.get());
    return (long(pixel[2]) << 16) | (long(pixel[1]) << 8) | long(pixel[0]);
}

// The colour 0xRRGGBB on the screen at `at`, or -1 when it cannot be read.
inline long ScreenColourAt(xcb_connection_t* connection, Point at) {
    return ColourAt(connection, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root, at);
}

// Whether `colour` is the virtual camera's solid blue, after its trip through YUV.
inline bool IsBlue(long colour) {
    return colour >= 0 && (colour & 0xff) > 200 && ((colour >> 8) & 0xff) < 60
        && ((colour >> 16) & 0xff) < 60;
}

// A point near the bottom-right corner of the picture: the bottom 120 rows of the main window (at
// the screen's top-left corner, no window manager) are the 160x120 camera's picture, below the
// menu bar. A window the sink might open of its own would stand at the screen's corner instead.
inline Point PicturePoint(xcb_connection_t* connection, xcb_window_t window) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
        &std::free);
    if (!geometry)
        return { -1, -1 };
    return { geometry->x + 150, geometry->y + geometry->height - 6 };
}

// Polls `window` (the whole screen unless given) for up to `milliseconds` until `at` in it shows
// `wanted`.
template <class Wanted>
long WaitForColour(xcb_connection_t* connection, Point at, Wanted wanted, int milliseconds,
    xcb_window_t window = XCB_NONE) {
    long colour = -1;
    for (int waited = 0; waited <= milliseconds; waited += 20) {
        colour = window == XCB_NONE ? ScreenColourAt(connection, at)
                                    : ColourAt(connection, window, at);
        if (wanted(colour))
            return colour;
        usleep(20000);
    }
    return colour;
}

} // namespace camlark::test
