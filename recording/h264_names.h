// The file an H.264 take is saved as: MP4 or MKV, by the extension the user typed or else the type
// chosen in the save dialog's filter (MP4 first).
#pragma once

#include "platform/com/cstring.h"

// The chosen name as it stands when it ends in ".mp4" or ".mkv" (in any case), else with the
// extension of the filter's type `filterIndex` (1: MP4, 2: MKV).
CString H264SavedPath(const CString& chosen, int filterIndex);
// Whether the saved path is written as MP4.
bool IsMp4Path(const CString& path);
