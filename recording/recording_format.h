// What a recording is saved as: the file format the multiplexer writes, its name in the messages
// and the extension of the user's file.
#pragma once

#include "platform/com/types.h"
#include "platform/media/guids.h"

inline constexpr const GUID& kRecordingSubtype = MEDIASUBTYPE_Avi;
inline constexpr const TCHAR* kRecordingFormatName = u"AVI";
inline constexpr const TCHAR* kRecordingExtension = u".avi";
