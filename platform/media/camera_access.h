// Why the user may not open a camera, for the message of a bind that failed with E_ACCESSDENIED.
#pragma once

#include "platform/com/cstring.h"

// When the last BindToObject on this thread was refused because the user may not open the camera
// (E_ACCESSDENIED): "Permission denied opening /dev/videoN: add yourself to the group G (or ask
// the administrator)", with the group that owns the node. Empty otherwise.
CString CameraAccessFailureText();
