// Icons: the application's icon resources as toolkit icons, behind HICON handles.
#pragma once

#include <QIcon>

#include "platform/com/types.h"

namespace platform::window {

struct IconHandle {
    QIcon icon;
};

// The icon of resource `id` (all its sizes), loaded once and kept for the process; null when the
// resource is missing or unreadable.
HICON LoadIconResource(UINT id);
const QIcon* IconOf(HICON icon);

} // namespace platform::window
