// Why a copy of a recording into the user's file failed, for a second sentence of its message.
#pragma once

#include "platform/com/cstring.h"

// The reason the last CopyCaptureFile on this thread failed, as a sentence for the user ("The disk
// is full."); empty when it succeeded or when the reason is not one the user could act on.
CString CaptureCopyFailureText();
