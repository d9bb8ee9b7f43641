// The messages that tell the user of a failure that came while the graph ran.
#pragma once

#include "platform/com/cstring.h"
#include "platform/com/hresult.h"

// A camera that stopped working: its friendly name, and the reason the driver gave (may be
// empty). `tookRecording`: a recording ended with it.
CString CameraFailureText(const CString& camera, const CString& reason, bool tookRecording);
// A camera that is not there any more: its friendly name.
CString CameraGoneText(const CString& camera);
// A recording that ended because its file could take no more; `result` says why. A full disk
// names the take's file `take` with Linux's words for it.
CString RecordingStoppedText(HRESULT result, const CString& take = CString());
// Appends `reason` to `text` as a sentence of its own; nothing when it is empty.
CString WithReason(const CString& text, const CString& reason);
