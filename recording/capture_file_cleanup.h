// What happens to the temporary recording file when the main dialog goes.
#pragma once

#include "platform/com/cstring.h"

// Removes the temporary recording file `captureFile` when it is empty (a take that was saved has
// already gone with Capture › Stop), and then its folder when nothing else is left in it. A take
// the user did not save is kept, and where it is is printed on standard error.
void ReleaseCaptureFile(const CString& captureFile);
