// The takes of H.264 recordings: Matroska files, which stay readable when cut off. A take that its
// recording could not finish (the program killed) has no index and no length; its repair writes
// every whole frame into a finished Matroska file.
#pragma once

#include <string>

#include "platform/media/avi_repair.h"

namespace platform::media {

// Whether the file at `path` begins as a Matroska file does.
bool IsMatroskaTake(const std::string& path);

// Makes the Matroska take at `path` a finished file holding every whole frame it has, with its
// length and index, through a new file beside it that replaces it only once complete and keeps
// the take's time of last change. Repaired when done, Empty when it holds no whole frame, Failed
// (with why in `error`) when it cannot be read or written; the take is left as it was then.
// `facts` (may be null) tells what it holds.
TakeRepair RepairMatroskaTake(
    const std::string& path, TakeFacts* facts, std::string* error = nullptr);

} // namespace platform::media
