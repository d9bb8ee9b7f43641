/*
 * Measures the room left for the watched descriptor under a mutex, so the writer's Watch and the
 * multiplexer's Measure do not race. The free room lowers to the gap under RLIMIT_FSIZE when that
 * gap is smaller.
 */
#include "platform/media/gst/file_room.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/media/filters.h"

namespace platform::media::gst {

void FileRoom::Watch(int descriptor) {
    std::lock_guard guard(lock_);
    descriptor_ = descriptor;
}

std::optional<FileRoom::Left> FileRoom::Measure() const {
    std::lock_guard guard(lock_);
    struct stat file { };
    struct statvfs system { };
    if (descriptor_ < 0 || fstat(descriptor_, &file) != 0 || fstatvfs(descriptor_, &system) != 0)
        return std::nullopt;
    Left left { static_cast<uint64_t>(system.f_bavail) * system.f_frsize, HRESULT_DISK_FULL };
    struct rlimit limit { };
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        uint64_t size = static_cast<uint64_t>(file.st_size);
        // Example: limit 100 MB and file 99 MB give 1 MB. A file at or past the limit gives 0.
        uint64_t underLimit = limit.rlim_cur > size ? limit.rlim_cur - size : 0;
        if (underLimit < left.bytes)
            left = { underLimit, HRESULT_FILE_TOO_LARGE };
    }
    return left;
}

} // namespace platform::media::gst
