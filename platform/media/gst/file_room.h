// How much more a take can hold: the room left on its file system and under the
// process's file-size limit. Shared by the file writer, which opens and closes the file, and the
// multiplexer before it, which ends the recording while its index still fits.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/com/hresult.h"

namespace platform::media::gst {

class FileRoom {
public:
    struct Left {
        uint64_t bytes;
        // What runs out first: HRESULT_DISK_FULL or HRESULT_FILE_TOO_LARGE.
        HRESULT limitedBy;
    };

    // The file being written now; -1 once it is closed.
    void Watch(int descriptor);
    // How many more bytes the file can take, or nothing while no file is watched (or its room
    // cannot be read).
    std::optional<Left> Measure() const;

private:
    mutable std::mutex lock_;
    int descriptor_ = -1;
};

} // namespace platform::media::gst
