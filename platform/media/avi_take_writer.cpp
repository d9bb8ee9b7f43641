/*
 * Builds a repaired AVI file from the chunks a ChunkWalker returned, copying their bytes from the
 * source descriptor rather than holding them in memory. Calls go Begin, then Add for each chunk,
 * then Finish. Begin leaves zeroed room for the headers, whose size the constructor measures. Add
 * records each chunk in the open RIFF and extends a pending run of bytes to copy. Finish closes
 * the last RIFF and writes the real headers over the room. Any failed write sets failed_, which
 * later calls report.
 */
#include "platform/media/avi_take_writer.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "platform/media/avi_layout.h"

namespace platform::media::avi {
namespace {

constexpr size_t kCopyBuffer = 1 << 20;

// Stream 3 gives ix03; two decimal digits cover streams 0 to 99.
uint32_t StandardIndexCode(int stream) {
    const char code[4] = { 'i', 'x', char('0' + stream / 10), char('0' + stream % 10) };
    return FourCC(std::string_view(code, 4));
}

// The data code used for a stream that had no chunk: stream 3 gives 03db.
uint32_t DefaultDataCode(size_t stream) {
    const char code[4] = { char('0' + stream / 10), char('0' + stream % 10), 'd', 'b' };
    return FourCC(std::string_view(code, 4));
}

bool WriteAt(int descriptor, uint64_t position, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t done = pwrite(descriptor, bytes, count, off_t(position));
        // Retries an interrupted write. A zero return counts as failure so the loop cannot spin.
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        position += uint64_t(done);
        count -= size_t(done);
    }
    return true;
}

// Copies through the process where the kernel cannot copy between the two files itself.
bool CopyThrough(int from, off_t in, int to, off_t out, uint64_t count) {
    // The buffer is at most kCopyBuffer bytes, or smaller when less is to be copied.
    std::vector<uint8_t> buffer(std::min<uint64_t>(count, kCopyBuffer));
    while (count > 0) {
        const ssize_t got
            = pread(from, buffer.data(), std::min<uint64_t>(count, buffer.size()), in);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !WriteAt(to, uint64_t(out), buffer.data(), size_t(got)))
            return false;
        in += got;
        out += got;
        count -= uint64_t(got);
    }
    return true;
}

bool CopyRange(int from, uint64_t in, int to, uint64_t out, uint64_t count) {
    off_t inAt = off_t(in);
    off_t outAt = off_t(out);
    while (count > 0) {
        // copy_file_range advances inAt and outAt itself, so after a partial copy the loop resumes
        // from there.
        const ssize_t done = copy_file_range(from, &inAt, to, &outAt, count, 0);
        if (done < 0 && errno == EINTR)
            continue;
        // On these errors the kernel cannot copy between the two files, so the rest goes through a
        // buffer from the current offsets.
        if (done < 0
            && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return CopyThrough(from, inAt, to, outAt, count);
        // A zero return means the source ended before `count` bytes.
        if (done <= 0)
            return false;
        count -= uint64_t(done);
    }
    return true;
}

} // namespace

TakeWriter::TakeWriter(int from, uint64_t fromSize, int to, const TakeHeaders& headers)
    : from_(from), fromSize_(fromSize), to_(to), headers_(headers),
      // Each RIFF but the last holds more than half of its limit, since no chunk is larger.
      superIndexEntries_(std::max<size_t>(kSuperIndexEntries, fromSize / (kRiffDataLimit / 2) + 2)),
      streamFrames_(headers.streams.size()), streamLargest_(headers.streams.size()),
      streamBytes_(headers.streams.size()), streamCodes_(headers.streams.size()),
      indexChunks_(headers.streams.size()) {
    // Finish writes exactly this many bytes of the final headers over the room Begin keeps, so
    // every super index is given a fixed superIndexEntries_ slots.
    headerBytes_ = Headers().size();
}

bool TakeWriter::Begin() {
    // The headers' room now, their counts once every chunk is in.
    return Write(std::vector<uint8_t>(headerBytes_)) && BeginRiff();
}

bool TakeWriter::Add(const DataChunk& chunk) {
    const uint64_t padded = uint64_t(chunk.size) + (chunk.size & 1);
    // A new RIFF starts when this chunk would push the movie data past kRiffDataLimit. An empty
    // RIFF takes any chunk, so none is refused.
    if (riff_.dataBytes > 0 && riff_.dataBytes + 8 + padded > kRiffDataLimit) {
        if (!EndRiff(false) || !BeginRiff())
            return false;
    }
    // position_ is where the chunk's header will sit in the new file, the place the indexes
    // record.
    riff_.entries.push_back(Entry { position_, chunk.code, chunk.size, chunk.stream });
    riff_.dataBytes += 8 + padded;
    const size_t stream = size_t(chunk.stream);
    ++streamFrames_[stream];
    streamBytes_[stream] += chunk.size;
    streamLargest_[stream] = std::max(streamLargest_[stream], chunk.size);
    if (streamCodes_[stream] == 0)
        streamCodes_[stream] = chunk.code;

    // A take cut off right after an odd chunk has lost the padding byte that follows it.
    const bool padLost = (chunk.size & 1) && chunk.position + 8 + padded > fromSize_;
    // Example: a 5-byte chunk at p in a source of p + 13 bytes needs p + 14 with padding. So 13
    // bytes are copied and a zero pad byte is written after them.
    const uint64_t copied = 8 + (padLost ? chunk.size : padded);
    // The chunk joins the pending run only if it follows it directly in both the source and the
    // target. Otherwise the run is copied first and a new one starts at this chunk.
    if (runBytes_ == 0 || runFrom_ + runBytes_ != chunk.position
        || runTo_ + runBytes_ != position_) {
        if (!FlushCopy())
            return false;
        runFrom_ = chunk.position;
        runTo_ = position_;
    }
    runBytes_ += copied;
    position_ += copied;
    return !padLost || Write({ 0 });
}

bool TakeWriter::Finish() {
    // !failed_ also catches any earlier write failure.
    return EndRiff(true) && WriteAt(to_, 0, Headers().data(), headerBytes_) && !failed_;
}

bool TakeWriter::BeginRiff() {
    ++riffCount_;
    // The first RIFF's header belongs to the headers at offset 0, so it starts there. Each later
    // one gets an AVIX RIFF header here, whose size EndRiff patches.
    riff_ = Riff { riffCount_ == 1 ? 0 : position_, 0, 0, {} };
    Bytes start;
    if (riffCount_ > 1) {
        start.U32(kRiff);
        start.U32(0);
        start.U32(kAviExtension);
    }
    riff_.moviePosition = position_ + start.size();
    start.U32(kList);
    start.U32(0);
    start.U32(kMovieList);
    return Write(start.data());
}

bool TakeWriter::EndRiff(bool last) {
    if (!FlushCopy())
        return false;
    // The OpenDML indexes, only where the file needs more than one RIFF, as avimux writes them.
    if (riffCount_ > 1 || !last) {
        for (size_t stream = 0; stream < headers_.streams.size(); ++stream) {
            std::vector<uint8_t> index = StandardIndex(int(stream), riff_);
            if (index.empty())
                continue;
            // Entries are 8 bytes each, after the chunk header and index header: 3 entries make 8
            // + header + 24 bytes, which gives 3 frames.
            const uint32_t frames = uint32_t((index.size() - 8 - kStandardIndexHeaderSize) / 8);
            indexChunks_[stream].push_back(
                IndexChunk { position_, uint32_t(index.size()), frames });
            if (!Write(index))
                return false;
        }
    }
    // The standard indexes sit inside the movie list, so its size includes them along with the
    // list type word.
    if (!Patch(riff_.moviePosition + 4, uint32_t(position_ - riff_.moviePosition - 8)))
        return false;
    if (riffCount_ == 1) {
        // The main header's total counts the first RIFF's frames only; the OpenDML header gets
        // them all.
        firstRiffFrames_ = frames();
        // Only the first RIFF carries the old index, after its movie list.
        if (!Write(OldIndex(riff_)))
            return false;
        firstRiffEnd_ = position_;
        return true;
    }
    return Patch(riff_.position + 4, uint32_t(position_ - riff_.position - 8));
}

std::vector<uint8_t> TakeWriter::StandardIndex(int stream, const Riff& riff) const {
    const size_t count = size_t(std::count_if(riff.entries.begin(), riff.entries.end(),
        [&](const Entry& entry) { return entry.stream == stream; }));
    if (count == 0)
        return {};
    Bytes index;
    index.U32(StandardIndexCode(stream));
    index.U32(uint32_t(kStandardIndexHeaderSize + 8 * count));
    index.U16(2); // longs an entry
    index.U8(0); // no sub-type
    index.U8(1); // an index of chunks
    index.U32(uint32_t(count));
    index.U32(streamCodes_[size_t(stream)]);
    index.U64(riff.position);
    index.U32(0);
    for (const Entry& entry : riff.entries) {
        if (entry.stream != stream)
            continue;
        // Every chunk recorded here is a key frame: raw video, motion JPEG or PCM sound.
        index.U32(uint32_t(entry.position + 8 - riff.position));
        index.U32(entry.size);
    }
    return index.data();
}

std::vector<uint8_t> TakeWriter::OldIndex(const Riff& riff) const {
    Bytes index;
    index.U32(kOldIndex);
    index.U32(uint32_t(16 * riff.entries.size()));
    for (const Entry& entry : riff.entries) {
        index.U32(entry.code);
        // Each entry is 16 bytes: code, flags, position in the new file and size. Only the
        // picture's chunks are flagged as key frames.
        index.U32(size_t(entry.stream) == headers_.video ? kKeyFrameEntry : 0);
        index.U32(uint32_t(entry.position));
        index.U32(entry.size);
    }
    return index.data();
}

std::vector<uint8_t> TakeWriter::SuperIndex(size_t stream) const {
    const std::vector<IndexChunk>& chunks = indexChunks_[stream];
    Bytes index;
    // A file of one RIFF keeps the room as padding, as avimux does, with the index's header in it.
    const bool used = riffCount_ > 1;
    index.U32(used ? kSuperIndex : kJunk);
    // Always sized for all superIndexEntries_ slots, used or not, so the header room keeps its
    // size.
    index.U32(uint32_t(kSuperIndexHeaderSize + kSuperIndexEntrySize * superIndexEntries_));
    index.U16(4); // longs an entry
    index.U8(0); // no sub-type
    index.U8(0); // an index of indexes
    index.U32(used ? uint32_t(chunks.size()) : 0);
    index.U32(streamCodes_[stream] ? streamCodes_[stream] : DefaultDataCode(stream));
    index.Zeros(12);
    for (const IndexChunk& chunk : used ? chunks : std::vector<IndexChunk>()) {
        index.U64(chunk.position);
        index.U32(chunk.bytes);
        index.U32(chunk.frames);
    }
    const size_t usedEntries = used ? std::min(chunks.size(), superIndexEntries_) : 0;
    index.Zeros(kSuperIndexEntrySize * (superIndexEntries_ - usedEntries));
    return index.data();
}

// A picture's length is its frames; a sound's, with samples of a fixed size, its samples.
uint32_t TakeWriter::StreamLength(size_t stream) const {
    // Example: PCM with 4-byte samples and 192000 data bytes gives 48000. A non-audio stream or a
    // sample size of 0 gives its chunk count.
    const uint32_t sampleSize = ReadU32(headers_.streams[stream].strh.data() + kStreamSampleSize);
    if (ReadU32(headers_.streams[stream].strh.data() + kStreamType) != kAudioStream
        || sampleSize == 0)
        return streamFrames_[stream];
    return uint32_t(streamBytes_[stream] / sampleSize);
}

std::vector<uint8_t> TakeWriter::Headers() const {
    Bytes out;
    out.U32(kRiff);
    // Zero until the first RIFF is closed, as when the constructor measures the headers.
    out.U32(firstRiffEnd_ > 8 ? uint32_t(firstRiffEnd_ - 8) : 0);
    out.U32(kAvi);

    out.U32(kList);
    const size_t headerList = out.Mark();
    out.U32(0);
    out.U32(kHeaderList);
    std::vector<uint8_t> avih = headers_.avih;
    // Copies of the read headers get the copied chunks' counts; a stream's suggested buffer
    // becomes its largest chunk.
    WriteU32(avih.data() + kMainFlags, ReadU32(avih.data() + kMainFlags) | kHasIndexFlag);
    WriteU32(avih.data() + kMainTotalFrames, firstRiffFrames_);
    WriteU32(avih.data() + kMainStreams, uint32_t(headers_.streams.size()));
    out.U32(kMainHeader);
    out.U32(uint32_t(kMainHeaderSize));
    out.Append(avih);
    for (size_t stream = 0; stream < headers_.streams.size(); ++stream) {
        out.U32(kList);
        const size_t streamList = out.Mark();
        out.U32(0);
        out.U32(kStreamList);
        std::vector<uint8_t> strh = headers_.streams[stream].strh;
        WriteU32(strh.data() + kStreamLength, StreamLength(stream));
        WriteU32(strh.data() + kStreamSuggestedBuffer, streamLargest_[stream]);
        out.U32(kStreamHeader);
        out.U32(uint32_t(kStreamHeaderSize));
        out.Append(strh);
        out.Append(headers_.streams[stream].rest);
        out.Append(SuperIndex(stream));
        // Mark remembers where the size word is; the size counts from past that word to the
        // current end.
        out.SetU32(streamList, uint32_t(out.size() - streamList - 4));
    }
    // The OpenDML header, with the frames of all RIFFs, closes the header list.
    std::vector<uint8_t> dmlh = headers_.dmlh;
    // At least 4 bytes, so the total frame count fits even when the source had no OpenDML header.
    dmlh.resize(std::max<size_t>(dmlh.size(), 4));
    WriteU32(dmlh.data(), frames());
    out.U32(kList);
    out.U32(uint32_t(12 + dmlh.size()));
    out.U32(kOpenDmlList);
    out.U32(kOpenDmlHeader);
    out.U32(uint32_t(dmlh.size()));
    out.Append(dmlh);
    out.SetU32(headerList, uint32_t(out.size() - headerList - 4));
    // extra comes after the header list, outside its size.
    out.Append(headers_.extra);
    return out.data();
}

bool TakeWriter::Write(const std::vector<uint8_t>& bytes) {
    // Flushes pending copies first, so bytes land in file order and a copy failure stops this
    // write.
    if (!FlushCopy() || !WriteAt(to_, position_, bytes.data(), bytes.size()))
        return failed_ = true, false;
    position_ += bytes.size();
    return true;
}

bool TakeWriter::Patch(uint64_t at, uint32_t value) {
    uint8_t bytes[4];
    WriteU32(bytes, value);
    if (!WriteAt(to_, at, bytes, sizeof bytes))
        return failed_ = true, false;
    return true;
}

bool TakeWriter::FlushCopy() {
    // With nothing pending, it still fails after an earlier failure, which stops Write and
    // EndRiff.
    if (runBytes_ == 0)
        return !failed_;
    const bool copied = CopyRange(from_, runFrom_, to_, runTo_, runBytes_);
    runBytes_ = 0;
    if (!copied)
        failed_ = true;
    return copied;
}

} // namespace platform::media::avi
