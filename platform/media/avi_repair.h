// Repairs a take that its recording could not finish (the program killed, the power lost): an AVI
// file whose header counts no frames and which has no index, but whose frames are all there.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace platform::media {

struct TakeFacts {
    uint32_t frames = 0;
    double seconds = 0; // the frames' length at the recording's rate
    uint64_t bytes = 0; // the file's size once repaired
    std::time_t ended = 0; // when the recording last wrote to it
};

enum class TakeRepair {
    Finished, // the recording had finished it: left as it was
    Repaired, // rewritten with every whole frame, counted and indexed
    Empty, // it holds no whole frame: nothing to keep
    Unreadable, // no AVI take this program writes, or one it may not open: left as it was
    Failed, // the repair could not be written: left as it was
};

// Makes the take at `path` (a take of this user's, opened under the checks of
// OpenTakeForReading) a finished AVI file: the header's frame counts and sizes set from the
// chunks really there, idx1 rebuilt (and the OpenDML indexes where it passes 1 GiB), and a last
// chunk that was cut off dropped. It is read once from start to end, never whole into memory. The
// repair is written into a new file beside it, which replaces it only once complete and flushed:
// a repair that is itself interrupted leaves the take as it was (and the new file,
// platform::system::RepairFileOf, which the next repair replaces). `facts` (may be null) tells what
// the take holds; `error` (may be null) says why for Unreadable and Failed.
TakeRepair RepairTake(const std::string& path, TakeFacts* facts, std::string* error = nullptr);

} // namespace platform::media
