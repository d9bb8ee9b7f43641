// The take on disk: opened only when it is this user's own, and copied safely and fast.
#pragma once

#include <functional>
#include <string>

#include "platform/com/hresult.h"
#include "platform/system/replacement_file.h"

namespace platform::system {

// Opens the take `path` for writing, truncated, without following a symbolic link and without
// taking over a file this user did not create: an existing file must be a regular file owned by the
// effective user with one link. Never blocks on a FIFO. Returns the descriptor, or -1 with `error`
// saying why.
int OpenTakeForWriting(const std::string& path, std::string* error);

// Opens the take `path` for reading under the same checks as OpenTakeForWriting.
// Returns the descriptor, or -1 with `error` saying why.
int OpenTakeForReading(const std::string& path, std::string* error);

// Copies the take `from` (opened with OpenTakeForReading's checks) to `to`, which is
// written as a ReplacementFile: a new file beside it, moved over it only when
// complete and flushed, so that on any failure `to` stays as it was and nothing is left. A symbolic
// link at `to` is followed; anything there that is not a regular file is refused at once. On one
// file system the copy is a clone (reflink) where it can be. A file in this process's private
// temporary folder (a take) is consumed: moved over `to` on one file system, else removed once
// copied. Calls `progress` with the percentage done (may be empty); a false answer cancels. S_OK;
// S_FALSE when cancelled; E_INVALIDARG when either file cannot be opened; E_OUTOFMEMORY; E_FAIL
// when a read or write fails. On failure, `failure` (may be null) says why where the reason is
// known (SourceItself when `to` leads to `from`), `error` (may be null) the error number Linux gave
// (0 for none), `file` (may be null) the file it is about, `from` or `to`, and `from` is left as
// it was.
HRESULT CopyMediaFile(const std::string& from, const std::string& to,
    const std::function<bool(int percent)>& progress, WriteFailure* failure = nullptr,
    int* error = nullptr, std::string* file = nullptr);

} // namespace platform::system
