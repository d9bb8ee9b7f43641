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
    std::time_t ended = 0; // when the recording last wrote to it, kept through the repair
    uint32_t skipped = 0; // frames stepped over where the take was damaged
};

enum class TakeRepair {
    Finished, // the recording had finished it: left as it was
    Repaired, // rewritten with every whole frame, counted and indexed
    Empty, // it holds no byte of a frame: nothing to keep
    Unreadable, // no AVI take this program writes, or one it may not open: left as it was
    Failed, // it could not be repaired (no room, no whole frame, a write failed): left as it was
};

// Makes the take at `path` (a take of this user's, opened under the checks of
// OpenTakeForReading) a finished AVI file: the header's frame counts and sizes set from the
// chunks really there, idx1 rebuilt (and the OpenDML indexes where it passes 1 GiB), a last
// chunk that was cut off dropped, and a damaged chunk stepped over (ChunkWalker). Its chunk
// headers are read once to count what it holds and measure the room the repair needs; the repair
// starts only when its folder's file system keeps, after it, a twentieth of its size free for
// others. The take's bytes are then read once, never whole into memory, into a new file beside
// it, which replaces it only once complete, flushed and holding every frame counted, with the
// take's time of last change: a repair that is itself interrupted leaves the take as it was (and
// the new file, platform::system::RepairFileOf, which the next repair or RemoveRepairFile
// removes). `facts` (may be null) tells what the take holds; `error` (may be null) says why for
// Unreadable and Failed.
TakeRepair RepairTake(const std::string& path, TakeFacts* facts, std::string* error = nullptr);

// Removes the new file of a repair of `path` that is under way, as a signal's handler may: the
// take itself stays as it was. Nothing when no repair runs.
void RemoveRepairFile();

} // namespace platform::media
