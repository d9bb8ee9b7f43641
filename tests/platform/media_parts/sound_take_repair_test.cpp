// The repair of takes with sound: avimux's takes of a picture and its PCM sound, cut inside a
// chunk of either stream, repaired with both streams whole up to the cut, as ffmpeg reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unistd.h>

#include "platform/media/avi_repair.h"
#include "tests/platform/system/scratch.h"
#include "tests/support/avi_probe.h"
#include "tests/support/forked_child.h"
#include "tests/support/temp_folders.h"

namespace {

using camlark::test::ContentOf;
using camlark::test::ForkedChild;
using camlark::test::ScratchFolder;
using camlark::test::ShellCommand;
using platform::media::RepairTake;
using platform::media::TakeFacts;
using platform::media::TakeRepair;
using platform::testing::CommandOutput;

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// One second of small raw frames at 30 a second and of 48 kHz stereo sound, 30 chunks of it; avimux
// puts half a second of sound ahead of the first frame.
void WriteSoundTake(const std::string& file) {
    ForkedChild writer(
        ShellCommand("exec env -u LD_PRELOAD gst-launch-1.0 -q videotestsrc num-buffers=30 ! "
                     "video/x-raw,format=YUY2,width=160,height=120,framerate=30/1 ! mux. "
                     "audiotestsrc num-buffers=30 samplesperbuffer=1600 ! "
                     "audio/x-raw,format=S16LE,rate=48000,channels=2 ! mux. "
                     "avimux name=mux bigfile=true ! filesink location="
            + Quoted(file)));
    ASSERT_TRUE(writer.Wait()) << file;
}

uint32_t U32At(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8
        | uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// What a take holds before a place: its frames and its sound's samples (4 bytes each).
struct Held {
    int frames = 0;
    int64_t samples = 0;
};

// Where the `nth` chunk (from 0) of `code` begins in `take`'s movie data, and what the chunks
// before it hold.
size_t ChunkOf(const std::string& take, const std::string& code, int nth, Held* before) {
    size_t at = take.find("movi") + 4;
    while (at + 8 <= take.size()) {
        const std::string here = take.substr(at, 4);
        const uint32_t size = U32At(take, at + 4);
        if (here == code && nth-- == 0)
            return at;
        before->frames += here == "00db";
        before->samples += here == "01wb" ? size / 4 : 0;
        at += 8 + size + (size & 1);
    }
    return std::string::npos;
}

int VideoPackets(const std::string& file) {
    return std::stoi("0"
        + CommandOutput("env -u LD_PRELOAD ffprobe -v error -count_packets -select_streams v:0 "
                        "-show_entries stream=nb_read_packets -of csv=p=0 "
            + Quoted(file) + " 2>/dev/null"));
}

// The samples ffmpeg decodes of the sound: its bytes as 16-bit stereo.
int64_t DecodedSamples(const std::string& file) {
    return std::stoll("0"
               + CommandOutput("env -u LD_PRELOAD ffmpeg -v error -i " + Quoted(file)
                   + " -map 0:a -f s16le -ac 2 - 2>/dev/null | wc -c"))
        / 4;
}

// What the repaired take's headers say of a stream: its frames for the picture, samples for sound.
int64_t HeaderLength(const std::string& file, const std::string& stream) {
    return std::stoll("0"
        + CommandOutput("env -u LD_PRELOAD ffprobe -v error -select_streams " + stream
            + " -show_entries stream=nb_frames -of csv=p=0 " + Quoted(file) + " 2>/dev/null"));
}

struct SoundCut {
    const char* where;
    const char* code; // of the chunk cut
    int nth;
};

class CutSoundTake : public ::testing::TestWithParam<SoundCut> { };

TEST_P(CutSoundTake, IsRepairedWithBothStreamsWholeUpToTheCut) {
    ScratchFolder folder;
    const std::string take = folder / "TSR1.tmp";
    WriteSoundTake(take);
    Held held;
    const size_t chunk = ChunkOf(ContentOf(take), GetParam().code, GetParam().nth, &held);
    ASSERT_NE(chunk, std::string::npos);
    ASSERT_EQ(truncate(take.c_str(), off_t(chunk + 8 + 100)), 0);

    TakeFacts facts;
    std::string error;
    ASSERT_EQ(RepairTake(take, &facts, &error), TakeRepair::Repaired) << error;
    EXPECT_EQ(facts.frames, uint32_t(held.frames));
    EXPECT_EQ(CommandOutput("env -u LD_PRELOAD ffprobe -v error -show_entries "
                            "stream=codec_type -of csv=p=0 "
                  + Quoted(take) + " 2>/dev/null"),
        "video\naudio\n");
    EXPECT_EQ(VideoPackets(take), held.frames);
    EXPECT_EQ(DecodedSamples(take), held.samples);
    EXPECT_EQ(HeaderLength(take, "v:0"), held.frames);
    EXPECT_EQ(HeaderLength(take, "a:0"), held.samples);
}

INSTANTIATE_TEST_SUITE_P(TakeRepair, CutSoundTake,
    ::testing::Values(SoundCut { "inside_a_chunk_of_sound", "01wb", 20 },
        SoundCut { "inside_a_frame", "00db", 12 }),
    [](const auto& info) { return std::string(info.param.where); });

} // namespace
