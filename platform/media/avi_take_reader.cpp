/*
 * Parses a take's RIFF AVI headers, then walks its movie data chunk by chunk, without trusting the
 * sizes and counts the writer fills in only at the end. ReadTakeHeaders must succeed first. It
 * fills TakeHeaders, including where the movie data starts and which stream is the picture, and
 * both IsFinishedTake and ChunkWalker take that result. ChunkWalker reads with pread and keeps its
 * place in position_. When a header cannot be a chunk, it scans ahead for one that could be and
 * counts the frames it passed over.
 */
#include "platform/media/avi_take_reader.h"

#include <unistd.h>

#include <algorithm>

#include "platform/media/avi_layout.h"

namespace platform::media::avi {
namespace {

// The header list of any take this program writes is well under this.
constexpr uint32_t kMostHeaderBytes = 1 << 20;
// A frame larger than half a RIFF is no frame of a camera: what claims it is taken for garbage.
constexpr uint32_t kMostChunkBytes = uint32_t(kRiffDataLimit / 2);

// Loops because pread may return fewer bytes than asked. An end of file or an error (a return of
// zero or less) gives false, so true always means all `count` bytes were read.
bool ReadAt(int descriptor, uint64_t position, void* into, size_t count) {
    auto* bytes = static_cast<uint8_t*>(into);
    while (count > 0) {
        const ssize_t got = pread(descriptor, bytes, count, off_t(position));
        if (got <= 0)
            return false;
        bytes += got;
        position += uint64_t(got);
        count -= size_t(got);
    }
    return true;
}

// RIFF chunks start on even offsets, so an odd size is followed by one pad byte: 5 gives 6, and 6
// stays 6.
uint64_t Padded(uint32_t size) {
    return uint64_t(size) + (size & 1);
}

// The chunks of one list's payload: calls `visit(code, payload, size)` for each.
template <typename Visit>
void ForEachChunk(const std::vector<uint8_t>& list, size_t from, size_t to, Visit visit) {
    size_t at = from;
    while (at + 8 <= to) {
        const uint32_t code = ReadU32(list.data() + at);
        const uint32_t size = ReadU32(list.data() + at + 4);
        // A chunk claiming more than what is left before `to` ends the walk instead of reading
        // past it. Since the loop ensures at + 8 <= to, the subtraction cannot wrap.
        if (size > to - at - 8)
            return;
        visit(code, at, size);
        at += 8 + size_t(Padded(size));
    }
}

// True only once a stream has been chosen as the picture: `video` must name an existing stream
// whose header says video, so with no streams yet this is false.
bool HasVideo(const TakeHeaders& headers) {
    return headers.video < headers.streams.size()
        && ReadU32(headers.streams[headers.video].strh.data() + kStreamType) == kVideoStream;
}

bool ReadStreamList(
    const std::vector<uint8_t>& list, size_t from, size_t to, TakeHeaders* headers) {
    StreamHeaders stream;
    // Only the fixed-size payload goes into strh. Every other chunk except the super index's room
    // and padding is kept whole, with its header and pad byte, so it can be written back
    // unchanged.
    ForEachChunk(list, from, to, [&](uint32_t code, size_t at, uint32_t size) {
        const auto chunkStart = list.begin() + long(at);
        if (code == kStreamHeader && size >= kStreamHeaderSize)
            stream.strh.assign(chunkStart + 8, chunkStart + 8 + long(kStreamHeaderSize));
        else if (code != kSuperIndex && code != kJunk)
            stream.rest.insert(stream.rest.end(), chunkStart, chunkStart + 8 + long(Padded(size)));
    });
    if (stream.strh.empty())
        return false;
    const uint32_t type = ReadU32(stream.strh.data() + kStreamType);
    if (type != kVideoStream && type != kAudioStream)
        return false;
    // The first video stream found becomes the picture; later video streams are kept but not
    // chosen.
    if (type == kVideoStream && !HasVideo(*headers))
        headers->video = headers->streams.size();
    headers->streams.push_back(std::move(stream));
    return true;
}

// The OpenDML list's header, in the header list (as avimux puts it) or after it.
void ReadOpenDmlList(
    const std::vector<uint8_t>& list, size_t from, size_t to, TakeHeaders* headers) {
    ForEachChunk(list, from, to, [&](uint32_t code, size_t at, uint32_t size) {
        if (code == kOpenDmlHeader && size >= 4)
            headers->dmlh.assign(list.begin() + long(at) + 8, list.begin() + long(at + 8 + size));
    });
}

bool ReadHeaderList(const std::vector<uint8_t>& list, TakeHeaders* headers) {
    bool whole = true;
    // Starts at 4, past the list's own type word, which the caller checks.
    ForEachChunk(list, 4, list.size(), [&](uint32_t code, size_t at, uint32_t size) {
        const uint8_t* payload = list.data() + at + 8;
        if (code == kMainHeader && size >= kMainHeaderSize)
            headers->avih.assign(payload, payload + kMainHeaderSize);
        else if (code == kList && size >= 4 && ReadU32(payload) == kStreamList)
            whole = whole && ReadStreamList(list, at + 12, at + 8 + size, headers);
        else if (code == kList && size >= 4 && ReadU32(payload) == kOpenDmlList)
            ReadOpenDmlList(list, at + 12, at + 8 + size, headers);
    });
    // The stream limit keeps every stream number within the two decimal digits of codes such as
    // those StandardIndexCode builds.
    return whole && headers->avih.size() == kMainHeaderSize && HasVideo(*headers)
        && headers->streams.size() <= 100;
}

} // namespace

bool ReadTakeHeaders(int descriptor, uint64_t fileSize, TakeHeaders* headers) {
    // These 24 bytes hold the RIFF code, size and AVI type, then the header list's LIST code, size
    // and type word.
    uint8_t start[24];
    if (fileSize < sizeof start || !ReadAt(descriptor, 0, start, sizeof start))
        return false;
    if (ReadU32(start) != kRiff || ReadU32(start + 8) != kAvi || ReadU32(start + 12) != kList)
        return false;
    const uint32_t listSize = ReadU32(start + 16);
    // listSize counts the list's type word and payload, so the list ends at 20 + listSize. The cap
    // keeps a garbage size from allocating a huge buffer.
    if (listSize < 4 || listSize > kMostHeaderBytes || 20 + uint64_t(listSize) > fileSize)
        return false;
    std::vector<uint8_t> list(listSize);
    if (!ReadAt(descriptor, 20, list.data(), list.size()) || ReadU32(list.data()) != kHeaderList
        || !ReadHeaderList(list, headers))
        return false;

    uint64_t at = 20 + Padded(listSize);
    while (at + 12 <= fileSize) {
        uint8_t head[12];
        if (!ReadAt(descriptor, at, head, sizeof head))
            return false;
        const uint32_t code = ReadU32(head);
        const uint32_t size = ReadU32(head + 4);
        // The movie list is matched before its size is checked, since an unfinished take may hold
        // any value there. firstChunk points past its LIST, size and type words.
        if (code == kList && ReadU32(head + 8) == kMovieList) {
            headers->firstChunk = at + 12;
            return true;
        }
        if (size > kMostHeaderBytes || at + 8 + size > fileSize)
            return false;
        std::vector<uint8_t> chunk(8 + size_t(size));
        if (!ReadAt(descriptor, at, chunk.data(), chunk.size()))
            return false;
        if (code == kList && ReadU32(head + 8) == kOpenDmlList) {
            ReadOpenDmlList(chunk, 12, chunk.size(), headers);
        } else if (code != kJunk) {
            headers->extra.insert(headers->extra.end(), chunk.begin(), chunk.end());
            // The pad byte is added for an odd chunk so the chunks kept in extra stay on even
            // offsets when written back.
            if (size & 1)
                headers->extra.push_back(0);
        }
        at += 8 + Padded(size);
    }
    return false;
}

bool IsFinishedTake(int descriptor, uint64_t fileSize, const TakeHeaders& headers) {
    // Needs the main header ReadTakeHeaders read; without the index flag the take counts as
    // unfinished at once.
    if (!(ReadU32(headers.avih.data() + kMainFlags) & kHasIndexFlag))
        return false;
    uint64_t at = 0;
    // Hops from RIFF to RIFF by their declared sizes; the first must be AVI and each later one
    // AVIX. A size never filled in lands the next read on something that is not a RIFF, and sizes
    // that do not add up exactly to fileSize fail the last test.
    while (at + 12 <= fileSize) {
        uint8_t head[12];
        if (!ReadAt(descriptor, at, head, sizeof head) || ReadU32(head) != kRiff)
            return false;
        if (ReadU32(head + 8) != (at == 0 ? kAvi : kAviExtension))
            return false;
        at += 8 + Padded(ReadU32(head + 4));
    }
    return at == fileSize;
}

ChunkWalker::ChunkWalker(int descriptor, uint64_t fileSize, const TakeHeaders& headers)
    : descriptor_(descriptor), fileSize_(fileSize), streams_(headers.streams.size()),
      position_(headers.firstChunk), codes_(headers.streams.size(), 0) { }

bool ChunkWalker::Next(DataChunk* chunk) {
    while (position_ + 8 <= fileSize_) {
        uint8_t head[12] {};
        // When only 8 bytes remain, `type` is 0, so nothing is stepped into.
        const size_t wanted = position_ + 12 <= fileSize_ ? 12 : 8;
        if (!ReadAt(descriptor_, position_, head, wanted))
            return false;
        const uint32_t code = ReadU32(head);
        const uint32_t size = ReadU32(head + 4);
        const uint32_t type = wanted == 12 ? ReadU32(head + 8) : 0;
        // The writer's own sizes of RIFFs and lists are only right once it has finished: step
        // into them rather than over them.
        if ((code == kRiff && type == kAviExtension)
            || (code == kList && (type == kMovieList || type == kRecordList))) {
            position_ += 12;
            continue;
        }
        if (!IsPrintableCode(code) || size > kMostChunkBytes || position_ + 8 + size > fileSize_) {
            if (!Resync())
                return false;
            continue;
        }
        const int stream = StreamOfChunk(code);
        const uint64_t here = position_;
        position_ += 8 + Padded(size);
        // Only chunks that map to one of the take's streams are returned. Their code and padded
        // length are kept for IsDataChunkHeader and CountSkipped.
        if (stream >= 0 && size_t(stream) < streams_) {
            codes_[size_t(stream)] = code;
            lastChunkBytes_ = 8 + Padded(size);
            *chunk = DataChunk { here, code, size, stream };
            return true;
        }
        // The writer's indexes and padding between frames are stepped over; a chunk of any other
        // code is a frame whose header was damaged.
        const bool ours = code == kJunk || code == kList || code == kOldIndex
            || (code & 0xffff) == (FourCC("ix00") & 0xffff);
        if (!ours)
            CountSkipped(8 + Padded(size));
    }
    return false;
}

// A header a data chunk of one of the take's streams could have at `at`: its stream's code (any
// stream's first), a frame's size, and the whole chunk in the file.
bool ChunkWalker::IsDataChunkHeader(uint32_t code, uint32_t size, uint64_t at) const {
    const int stream = StreamOfChunk(code);
    if (stream < 0 || size_t(stream) >= streams_ || size > kMostChunkBytes
        || at + 8 + size > fileSize_)
        return false;
    // Once a stream has had a chunk, only that exact code matches it, which narrows false matches
    // in damaged data. A stream not yet seen accepts any code that maps to it.
    const uint32_t seen = codes_[size_t(stream)];
    return seen == 0 || seen == code;
}

// Looks on from the damaged place for the next data chunk; false when none follows.
bool ChunkWalker::Resync() {
    constexpr size_t kBlock = 1 << 16;
    std::vector<uint8_t> block(kBlock + 8);
    const uint64_t damaged = position_;
    // Starts one byte past the damaged header. Each read takes kBlock + 7 bytes while the start
    // moves by kBlock, so every offset is tested exactly once with all 8 header bytes in hand:
    // with kBlock at 65536, i runs from 0 to 65535.
    for (uint64_t from = position_ + 1; from + 8 <= fileSize_; from += kBlock) {
        const size_t count = size_t(std::min<uint64_t>(kBlock + 7, fileSize_ - from));
        if (!ReadAt(descriptor_, from, block.data(), count))
            return false;
        for (size_t i = 0; i + 8 <= count; ++i) {
            if (IsDataChunkHeader(ReadU32(&block[i]), ReadU32(&block[i + 4]), from + i)) {
                position_ = from + i;
                CountSkipped(position_ - damaged);
                return true;
            }
        }
    }
    // When nothing is found, the walk ends at the file's end and the gap is not counted.
    position_ = fileSize_;
    return false;
}

void ChunkWalker::CountSkipped(uint64_t bytes) {
    // Rounds the gap to the nearest number of frames the size of the last data chunk, at least
    // one. After 1000-byte chunks, a gap of 2600 counts (2600 + 500) / 1000 = 3. Before any data
    // chunk, the gap itself is taken as one frame.
    const uint64_t frame = lastChunkBytes_ > 0 ? lastChunkBytes_ : bytes;
    skipped_ += uint32_t(std::max<uint64_t>(1, (bytes + frame / 2) / frame));
}

} // namespace platform::media::avi
