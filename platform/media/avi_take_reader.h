// Reads a take as the multiplexer left it: its headers, which it writes first and whole, and then
// its chunks one by one, trusting no size or count it would only have set at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::media::avi {

struct StreamHeaders {
    std::vector<uint8_t> strh; // the stream header's 56 bytes
    // The other chunks of the stream's list (its format and any name), headers included; the room
    // kept for a super index is not among them.
    std::vector<uint8_t> rest;
};

struct TakeHeaders {
    std::vector<uint8_t> avih; // the main header's 56 bytes
    std::vector<StreamHeaders> streams;
    std::vector<uint8_t> dmlh; // the OpenDML header's payload; empty when there is none
    // Chunks between the header list and the movie list other than an OpenDML list and padding
    // (a list of tags), headers included.
    std::vector<uint8_t> extra;
    uint64_t firstChunk = 0; // where the first chunk of movie data would begin
    size_t video = 0; // the number of the picture's stream
};

// Reads the headers of the take open at `descriptor` (`fileSize` bytes). False when it is no AVI
// file this program can read: no RIFF AVI, no main or stream header, no movie list, no video
// stream, or a stream other than video or sound.
bool ReadTakeHeaders(int descriptor, uint64_t fileSize, TakeHeaders* headers);

// Whether the take was finished by its writer: it says it has an index, and its RIFFs, one after
// the other, end exactly where the file does.
bool IsFinishedTake(int descriptor, uint64_t fileSize, const TakeHeaders& headers);

struct DataChunk {
    uint64_t position; // of the chunk's header
    uint32_t code;
    uint32_t size; // of the data, without the header or the padding byte
    int stream;
};

// Walks the movie data of a take from its first chunk: the data chunks of its streams in order,
// over the indexes and padding the writer put between them and into the extension RIFFs that
// follow the first. Where something is not a chunk (a damaged header, a chunk cut off) it looks on
// for the next header of a data chunk of the take's streams whose size fits in the file, as players
// do, and goes on from there. Ends at the end of the file.
class ChunkWalker {
public:
    ChunkWalker(int descriptor, uint64_t fileSize, const TakeHeaders& headers);

    // The next whole data chunk; false at the end of what is whole.
    bool Next(DataChunk* chunk);

    // The frames stepped over so far where the take was damaged, as many as the frames around
    // them would have filled.
    uint32_t skipped() const { return skipped_; }

private:
    bool IsDataChunkHeader(uint32_t code, uint32_t size, uint64_t at) const;
    bool Resync();
    void CountSkipped(uint64_t bytes);

    int descriptor_;
    uint64_t fileSize_;
    size_t streams_;
    uint64_t position_;
    uint64_t lastChunkBytes_ = 0; // the last data chunk's, header and padding included
    uint32_t skipped_ = 0;
    // The code each stream's chunks have had so far; 0 until one is seen.
    std::vector<uint32_t> codes_;
};

} // namespace platform::media::avi
