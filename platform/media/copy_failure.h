// Why a copy of a recording into the user's file failed, for a second sentence of its message.
#pragma once

#include "platform/com/cstring.h"

// The reason the last CopyCaptureFile on this thread failed, as a sentence for the user ("The disk
// is full."), in Linux's words where it is of no kind the user could act on ("Input/output
// error."); empty when it succeeded or Linux gave no reason.
CString CaptureCopyFailureText();
