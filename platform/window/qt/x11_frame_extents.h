// What a window manager on X11 tells of a top-level window: the frame it puts around it.
#pragma once

#include <cstdint>

namespace platform::window {

// The frame's widths on each side of a window, in the X server's pixels.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The frame the window manager gives `window` (its _NET_FRAME_EXTENTS). A window it has not framed
// yet is asked for the estimate the manager makes before mapping (_NET_REQUEST_FRAME_EXTENTS),
// which it tells in a moment. False without a window manager, or one that tells nothing.
bool GetFrameExtents(uint32_t window, FrameExtents* extents);

} // namespace platform::window
