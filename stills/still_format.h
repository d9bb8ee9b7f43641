// What a snapshot is saved as: BMP, PNG or JPEG, chosen in Capture › Formats; the extension of
// each type, the save dialog's list of types with the chosen one first, and the type a name the
// user chose gets. The BMP layout is written by bitmap_file.cpp, the others by the media layer.
#pragma once

#include <array>
#include <optional>

#include "devices/kept_formats.h"
#include "platform/com/cstring.h"

// ".bmp", ".png" or ".jpg".
const TCHAR* StillExtension(PictureType type);

// The types in the order the save dialog lists them: `chosen` first, then the others.
std::array<PictureType, 3> StillTypeOrder(PictureType chosen);
// The save dialog's filter for that order.
CString StillFilter(PictureType chosen);

// The type a chosen name ends in: its last four characters, or five for ".jpeg", lower-cased (A to
// Z only); nothing when it ends in none of them.
std::optional<PictureType> TypedStillType(const CString& name);
// The file a chosen name is saved as: the name as it stands when it ends in one of the types'
// extensions, else with the extension of `filtered` (the type chosen in the dialog's filter).
CString StillPathFor(const CString& name, PictureType filtered);
// The type the file `path` of StillPathFor is written in.
PictureType StillTypeOfPath(const CString& path, PictureType filtered);
