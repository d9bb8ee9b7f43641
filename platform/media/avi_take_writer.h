// Writes a repaired take: the chunks a ChunkWalker found, copied in order into a new file laid out
// as avimux lays out a finished one, with the header's counts and sizes and the indexes set from
// those chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/media/avi_take_reader.h"

namespace platform::media::avi {

class TakeWriter {
public:
    // Copies from the take open at `from` into the empty file open at `to`.
    TakeWriter(int from, uint64_t fromSize, int to, const TakeHeaders& headers);

    // Keeps room for the headers and opens the first RIFF; false when writing fails.
    bool Begin();
    // Each call copies one more chunk; false when writing fails.
    bool Add(const DataChunk& chunk);
    // Writes the indexes and the headers. False when writing fails.
    bool Finish();

    // The frames of the picture's stream copied so far.
    uint32_t frames() const { return streamFrames_[headers_.video]; }
    uint64_t bytes() const { return position_; }

private:
    struct Entry {
        uint64_t position; // of the chunk's header in the new file
        uint32_t code;
        uint32_t size;
        int stream;
    };
    struct Riff {
        uint64_t position;
        uint64_t moviePosition; // of the movie list's header
        uint64_t dataBytes = 0; // chunk bytes in its movie list
        std::vector<Entry> entries; // in the order of the file
    };
    struct IndexChunk {
        uint64_t position;
        uint32_t bytes; // header included
        uint32_t frames;
    };

    std::vector<uint8_t> Headers() const;
    uint32_t StreamLength(size_t stream) const;
    bool BeginRiff();
    bool EndRiff(bool last);
    std::vector<uint8_t> StandardIndex(int stream, const Riff& riff) const;
    std::vector<uint8_t> SuperIndex(size_t stream) const;
    std::vector<uint8_t> OldIndex(const Riff& riff) const;
    bool Write(const std::vector<uint8_t>& bytes);
    bool Patch(uint64_t at, uint32_t value);
    bool FlushCopy();

    int from_;
    uint64_t fromSize_;
    int to_;
    const TakeHeaders& headers_;
    size_t headerBytes_;
    size_t superIndexEntries_;
    uint64_t position_ = 0;
    Riff riff_;
    size_t riffCount_ = 0;
    uint64_t firstRiffEnd_ = 0;
    uint32_t firstRiffFrames_ = 0;
    std::vector<uint32_t> streamFrames_;
    std::vector<uint32_t> streamLargest_;
    std::vector<uint64_t> streamBytes_; // of the chunks' data, without headers or padding
    std::vector<uint32_t> streamCodes_;
    std::vector<std::vector<IndexChunk>> indexChunks_; // by stream
    // The run of input bytes waiting to be copied: where it starts and how long it is.
    uint64_t runFrom_ = 0;
    uint64_t runTo_ = 0;
    uint64_t runBytes_ = 0;
    bool failed_ = false;
};

} // namespace platform::media::avi
