// What a snapshot is saved as: the extension of the user's file and of each interval file. The
// file's layout is written by bitmap_file.cpp.
#pragma once

#include "platform/com/types.h"

inline constexpr const TCHAR* kStillExtension = u".bmp";
