// The pieces of an AVI file (RIFF) that a take is made of: four-character codes, little-endian
// fields, and the sizes the multiplexer lays its files out with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::media::avi {

constexpr uint32_t FourCC(std::string_view code) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8
        | uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
}

inline uint32_t ReadU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

inline void WriteU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

// Bytes built up in order, as they go into the file.
class Bytes {
public:
    void U8(uint8_t value) { data_.push_back(value); }
    void U16(uint16_t value) {
        U8(uint8_t(value));
        U8(uint8_t(value >> 8));
    }
    void U32(uint32_t value) {
        U16(uint16_t(value));
        U16(uint16_t(value >> 16));
    }
    void U64(uint64_t value) {
        U32(uint32_t(value));
        U32(uint32_t(value >> 32));
    }
    void Append(const std::vector<uint8_t>& bytes) {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
    }
    void Zeros(size_t count) { data_.insert(data_.end(), count, 0); }
    // A chunk header whose size is set later with SetU32.
    size_t Mark() const { return data_.size(); }
    void SetU32(size_t at, uint32_t value) { WriteU32(data_.data() + at, value); }

    const std::vector<uint8_t>& data() const { return data_; }
    size_t size() const { return data_.size(); }

private:
    std::vector<uint8_t> data_;
};

constexpr uint32_t kRiff = FourCC("RIFF");
constexpr uint32_t kList = FourCC("LIST");
constexpr uint32_t kAvi = FourCC("AVI ");
constexpr uint32_t kAviExtension = FourCC("AVIX");
constexpr uint32_t kHeaderList = FourCC("hdrl");
constexpr uint32_t kMainHeader = FourCC("avih");
constexpr uint32_t kStreamList = FourCC("strl");
constexpr uint32_t kStreamHeader = FourCC("strh");
constexpr uint32_t kSuperIndex = FourCC("indx");
constexpr uint32_t kJunk = FourCC("JUNK");
constexpr uint32_t kOpenDmlList = FourCC("odml");
constexpr uint32_t kOpenDmlHeader = FourCC("dmlh");
constexpr uint32_t kMovieList = FourCC("movi");
constexpr uint32_t kRecordList = FourCC("rec ");
constexpr uint32_t kOldIndex = FourCC("idx1");
constexpr uint32_t kVideoStream = FourCC("vids");
constexpr uint32_t kAudioStream = FourCC("auds");

constexpr size_t kMainHeaderSize = 56;
constexpr size_t kStreamHeaderSize = 56;
// Offsets of the fields the repair sets, inside avih and strh.
constexpr size_t kMainFlags = 12;
constexpr size_t kMainTotalFrames = 16;
constexpr size_t kMainStreams = 24;
constexpr size_t kMainSuggestedBuffer = 28;
constexpr size_t kStreamType = 0;
constexpr size_t kStreamScale = 20;
constexpr size_t kStreamRate = 24;
constexpr size_t kStreamLength = 32;
constexpr size_t kStreamSuggestedBuffer = 36;
// The bytes of one sample of a sound stream (its channels together); 0 for the picture.
constexpr size_t kStreamSampleSize = 44;

constexpr uint32_t kHasIndexFlag = 0x10;
// What avimux marks each frame of idx1 with: a key frame, named by a two-character code. It marks
// the chunks of sound with nothing.
constexpr uint32_t kKeyFrameEntry = 0x12;
// A standard index entry's size with this bit set is a frame that is not a key frame.
constexpr uint32_t kNotKeyFrame = 0x80000000u;

// Each RIFF of a big file holds at most this much of movie data, as avimux lays them out; the
// first one stays readable by players that know no OpenDML.
constexpr uint64_t kRiffDataLimit = uint64_t(1) << 30;
// The room avimux keeps in each stream's header for its super index: 32 entries.
constexpr size_t kSuperIndexEntries = 32;
constexpr size_t kSuperIndexHeaderSize = 24;
constexpr size_t kSuperIndexEntrySize = 16;
constexpr size_t kStandardIndexHeaderSize = 24;

// A data chunk's code: two digits naming the stream, then two letters ("00db", "01wb").
inline int StreamOfChunk(uint32_t code) {
    const char tens = char(code & 0xff);
    const char units = char((code >> 8) & 0xff);
    const char a = char((code >> 16) & 0xff);
    const char b = char((code >> 24) & 0xff);
    const auto isLetter = [](char c) { return c >= 'a' && c <= 'z'; };
    if (tens < '0' || tens > '9' || units < '0' || units > '9' || !isLetter(a) || !isLetter(b))
        return -1;
    return (tens - '0') * 10 + (units - '0');
}

// A code of four printable characters, as every chunk of a RIFF file has.
inline bool IsPrintableCode(uint32_t code) {
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = uint8_t(code >> (8 * i));
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

} // namespace platform::media::avi
