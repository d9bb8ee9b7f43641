// The recording's file on disk: created safely in a shared folder, and copied fast.
#pragma once

#include <functional>
#include <string>

#include "platform/com/hresult.h"

namespace platform::media {

// Opens `path` for writing a recording, truncated, without following a symbolic link and without
// taking over a file this user did not create: an existing file must be a regular file owned by the
// effective user with one link. Returns the descriptor, or -1 with `error` saying why.
int OpenCaptureFileForWriting(const std::string& path, std::string* error);

// Copies `from` to `to` (replaced), with copy_file_range where the file system offers it. Calls
// `progress` with the percentage done (may be empty); a false answer cancels. S_OK, S_FALSE when
// cancelled (the partial target is removed), E_INVALIDARG when either file cannot be opened,
// E_OUTOFMEMORY, E_FAIL when a read or write fails (the partial target is removed).
HRESULT CopyMediaFile(const std::string& from, const std::string& to,
    const std::function<bool(int percent)>& progress);

} // namespace platform::media
