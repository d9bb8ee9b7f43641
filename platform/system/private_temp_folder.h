// The folder this process keeps its temporary files in: one that only this user can enter, so that
// no other user can plant a link or a file under the names it uses.
#pragma once

#include <optional>
#include <string>

namespace platform::system {

// The base of temporary folders: $TMPDIR when set and not empty, else /var/tmp (the system's place
// for large temporary files; /tmp may live in memory). No trailing slash unless it is "/".
std::string TemporaryFilesBase();

// The process's private folder (UTF-8, no trailing slash), made on first use inside
// TemporaryFilesBase() as "camlark-" and six random characters, mode 0700, and held locked
// (flock on the folder itself) while this process lives, so that a take in it is known to be
// live (see take_folders.h). Checked at each call:
// when it is gone, or is no longer a folder owned by this user that only this user can enter, a new
// one is made. Nothing when none can be made.
std::optional<std::string> PrivateTempFolder();
// The same; when no folder can be made, `error` (may be null) gets the error number that Linux
// gave.
std::optional<std::string> PrivateTempFolder(int* error);

// The private folder when one has been made and is still private; nothing otherwise. Never makes
// one.
std::optional<std::string> MadePrivateTempFolder();

// Removes the private folder when it is empty; leaves it otherwise. The next PrivateTempFolder()
// makes a new one.
void RemovePrivateTempFolderIfEmpty();

} // namespace platform::system
