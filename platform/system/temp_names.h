// New temporary files of this process's own, with Linux's reason when one cannot be made.
#pragma once

#include <cstdint>
#include <string>

namespace platform::system {

// What CreateTemporaryFile made, or why it could not.
struct TemporaryFile {
    // The new file (UTF-8); empty when none could be made.
    std::string path;
    // The folder the file is in; on a failure, the temporary-files base it could not be made in.
    std::string folder;
    // Linux's words for the error of the call that failed (strerror); empty on success.
    std::string reason;
};

// Creates an empty file exclusively, mode 0600, in this process's private folder inside the
// temporary-files base as it is now (the folder is made anew when the base has changed), named
// `prefix` + a hexadecimal number + ".tmp", when its file system has `roomBytes` free (else the
// reason is ENOSPC's). The path has no limit of its own: only Linux's limits on a path and on a
// name apply. When no file is made, no private folder made for it is left either.
TemporaryFile CreateTemporaryFile(const std::string& prefix, uint64_t roomBytes);

} // namespace platform::system
