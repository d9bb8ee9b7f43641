// Where a camera the user chose from the list is in the enumeration now: cameras come and go
// while the list is shown.
#pragma once

#include "platform/com/cstring.h"
#include "platform/media/devices.h"

// The enumeration position of the camera listed at `listed` in `names` (the same name, as many
// times before it), read from the reset enumerator `devices`; -1 when it is no longer there.
int32_t FindListedDevice(IEnumMoniker* devices, const CStringArray& names, int32_t listed);
