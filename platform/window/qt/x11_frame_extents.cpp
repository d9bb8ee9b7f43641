/*
 * Reads the frame that an X11 window manager puts around a window, through the toolkit's own
 * connection. GetFrameExtents first checks that a manager announces itself on the root window,
 * then reads the window's _NET_FRAME_EXTENTS. If that property is absent, it sends
 * _NET_REQUEST_FRAME_EXTENTS to the root and re-reads the property until it appears or half a
 * second passes. Each atom lookup and property read is a blocking round trip to the server.
 */
#include "platform/window/qt/x11_frame_extents.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

#include "platform/window/qt/x11_background.h"

namespace platform::window {
namespace {

// xcb hands each reply over as malloc'd memory; this holder frees it with std::free on every
// return path.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    // With no reply, XCB_ATOM_NONE is returned, and the property reads that use it then find
    // nothing.
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t RootOf(xcb_connection_t* connection) {
    // The root of the first screen listed in the connection setup.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// A window manager that follows the desktop's conventions names its own window on the root.
bool WindowManagerRuns(xcb_connection_t* connection) {
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, RootOf(connection), check, XCB_ATOM_WINDOW, 0, 1),
            nullptr),
        &std::free);
    // One 32-bit window id takes 4 bytes, so a shorter value means no manager has set the check
    // window.
    return reply && xcb_get_property_value_length(reply.get()) >= 4;
}

bool ReadExtents(
    xcb_connection_t* connection, uint32_t window, xcb_atom_t name, FrameExtents* extents) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, window, name, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        &std::free);
    // Four CARDINALs take 16 bytes; a shorter or mistyped value counts as absent, and `extents` is
    // left untouched.
    if (!reply || xcb_get_property_value_length(reply.get()) < 16)
        return false;
    // The values come in the same order as the struct's fields: left, right, top, bottom.
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    *extents = FrameExtents { int(values[0]), int(values[1]), int(values[2]), int(values[3]) };
    return true;
}

void RequestExtents(xcb_connection_t* connection, uint32_t window) {
    // Zero-initialised, so the message's data words are all zero.
    xcb_client_message_event_t request {};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    // The manager selects substructure redirect on the root, so sending the message there with
    // these masks reaches it.
    xcb_send_event(connection, 0, RootOf(connection),
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&request));
    // Flushed now, or the request could still sit in the buffer while the loop below polls.
    xcb_flush(connection);
}

} // namespace

bool GetFrameExtents(uint32_t window, FrameExtents* extents) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || window == 0 || !WindowManagerRuns(connection))
        return false;
    const xcb_atom_t name = Atom(connection, "_NET_FRAME_EXTENTS");
    if (ReadExtents(connection, window, name, extents))
        return true;
    // The manager answers on its own time; the window waits a little for it, once.
    RequestExtents(connection, window);
    // Reads at 0, 10, 20 ms and so on, up to 490 ms, on the caller's thread; a manager that
    // answers after 35 ms is seen on the fifth read, at 40 ms.
    constexpr int StepMs = 10;
    constexpr int MostMs = 500;
    for (int waited = 0; waited < MostMs; waited += StepMs) {
        if (ReadExtents(connection, window, name, extents))
            return true;
        usleep(StepMs * 1000);
    }
    // After a timeout, `extents` still holds whatever the caller put in it.
    return false;
}

} // namespace platform::window
