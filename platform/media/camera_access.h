// Why the user may not open a camera, for the message of a bind that failed with E_ACCESSDENIED.
#pragma once

#include "platform/com/cstring.h"

// For the last camera whose BindToObject on this thread failed with E_ACCESSDENIED: "Permission
// denied opening /dev/videoN: add yourself to the group G (or ask the administrator)", with the
// group that owns the node; empty when no bind on this thread failed so.
CString CameraAccessFailureText();
