// The message for a camera that cannot be taken because another program is using it.
#pragma once

#include "platform/com/cstring.h"
#include "platform/media/devices.h"

// What to tell the user when binding the device of `moniker` to its filter failed with `bound`:
// for a device in use elsewhere (VFW_E_DEVICE_IN_USE), a text that names it by its friendly name
// (read from its own property store, leaving the dialog's device strings alone); for a device the
// user may not open (E_ACCESSDENIED), the node and the group to join; for any other failure,
// `otherwise`.
CString DeviceBindFailureText(IMoniker* moniker, HRESULT bound, const CString& otherwise);
