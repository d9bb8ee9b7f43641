// The toolkit's widget behind a window handle, for the other platform frameworks (the video
// renderer paints into a child of a dialog's client area).
#pragma once

#include "platform/com/types.h"

class QWidget;

namespace platform::window {

// The widget that holds a window's client area (below the menu bar), or null for an unknown
// handle. Child windows placed at (0, 0) sit at the client area's top-left corner.
QWidget* ClientWidgetOf(HWND window);

} // namespace platform::window
