// The repair of takes that their recording could not finish: takes that avimux (the recording's
// own multiplexer) was writing when it was killed, or that were cut off, made finished AVI files
// that ffprobe and ffmpeg read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/media/avi_repair.h"
#include "platform/system/take_folders.h"
#include "tests/platform/system/scratch.h"
#include "tests/support/avi_probe.h"
#include "tests/support/forked_child.h"
#include "tests/support/temp_folders.h"

namespace {

using camlark::test::ContentOf;
using camlark::test::ForkedChild;
using camlark::test::IsFinishedAvi;
using camlark::test::ScratchFolder;
using camlark::test::ShellCommand;
using platform::media::RepairTake;
using platform::media::TakeFacts;
using platform::media::TakeRepair;
using platform::system::RepairFileOf;
using platform::testing::CommandOutput;
using platform::testing::HeaderFrameCount;
using namespace std::chrono_literals;

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// A gst-launch pipeline of the camera's test source into avimux, as the recording writes its
// takes, in a process of its own that a test can kill.
class AvimuxWriter : public ForkedChild {
public:
    AvimuxWriter(const std::string& source, const std::string& encoder, const std::string& file)
        : ForkedChild(ShellCommand("exec env -u LD_PRELOAD gst-launch-1.0 -q " + source + " "
            + encoder + " ! avimux bigfile=true ! filesink location=" + Quoted(file))) { }
};

constexpr const char* kSmallRaw = "video/x-raw,format=YUY2,width=160,height=120,framerate=30/1";
constexpr uint32_t kSmallFrame = 160 * 120 * 2;
// Each chunk of a small raw take: its header and the frame.
constexpr uint64_t kSmallChunk = 8 + kSmallFrame;

// A finished take of `frames` small raw frames, as avimux writes it when it is let end.
void WriteFinishedTake(const std::string& file, int frames) {
    AvimuxWriter writer(
        "videotestsrc num-buffers=" + std::to_string(frames) + " pattern=ball ! " + kSmallRaw, "",
        file);
    ASSERT_TRUE(writer.Wait()) << file;
}

uint64_t SizeOf(const std::string& file) {
    struct stat info { };
    return stat(file.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

ino_t InodeOf(const std::string& file) {
    struct stat info { };
    return stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Where avimux put the first chunk of movie data: right after the "movi" of its movie list.
uint64_t FirstChunkOf(const std::string& file) {
    const std::string head = ContentOf(file).substr(0, 4096);
    const size_t movie = head.find("movi");
    return movie == std::string::npos ? 0 : movie + 4;
}

// The frames ffmpeg reads in `file`, one MD5 line each: what a repair must keep as it was.
std::string FrameDigests(const std::string& file) {
    std::string digests = CommandOutput("env -u LD_PRELOAD ffmpeg -v error -i " + Quoted(file)
        + " -map 0:v -c copy -f framemd5 - 2>/dev/null | grep -v '^#'");
    // Time stamps differ with the index a reader takes them from; the frames' bytes must not.
    std::string sums;
    size_t at = 0;
    while (at < digests.size()) {
        size_t end = digests.find('\n', at);
        if (end == std::string::npos)
            end = digests.size();
        const std::string line = digests.substr(at, end - at);
        sums += line.substr(line.rfind(',') + 1) + "\n";
        at = end + 1;
    }
    return sums;
}

// The frames of `file` ffprobe finds by scanning it with no help from an index, whose size is
// `frameSize`: the whole frames of a cut take.
int WholeFramesScanned(const std::string& file, uint32_t frameSize) {
    const std::string sizes
        = CommandOutput("env -u LD_PRELOAD ffprobe -v error -fflags +ignidx "
                        "-select_streams v:0 -show_entries packet=size -of csv=p=0 "
            + Quoted(file) + " 2>/dev/null");
    int whole = 0;
    size_t at = 0;
    while (at < sizes.size()) {
        size_t end = sizes.find('\n', at);
        if (end == std::string::npos)
            end = sizes.size();
        whole += std::stoul("0" + sizes.substr(at, end - at)) == frameSize;
        at = end + 1;
    }
    return whole;
}

// A take cut at a chosen place is repaired into exactly the file avimux writes when it records
// the frames before that place and is let finish: the same bytes, header and index included.
struct Cut {
    const char* where;
    int64_t fromFirstChunk; // bytes after the first chunk's start the cut lies at
    int framesKept;
};

class CutTake : public ::testing::TestWithParam<Cut> { };

TEST_P(CutTake, IsRepairedIntoWhatAvimuxWritesForTheFramesBeforeTheCut) {
    ScratchFolder folder;
    const std::string take = folder / "TFR1.tmp";
    WriteFinishedTake(take, 30);
    const uint64_t first = FirstChunkOf(take);
    ASSERT_GT(first, 0u);
    const std::string original = FrameDigests(take);
    ASSERT_EQ(truncate(take.c_str(), off_t(first + GetParam().fromFirstChunk)), 0);

    TakeFacts facts;
    std::string error;
    if (GetParam().framesKept == 0) {
        EXPECT_EQ(RepairTake(take, &facts, &error), TakeRepair::Empty) << error;
        return;
    }
    ASSERT_EQ(RepairTake(take, &facts, &error), TakeRepair::Repaired) << error;
    EXPECT_EQ(facts.frames, uint32_t(GetParam().framesKept));
    EXPECT_DOUBLE_EQ(facts.seconds, GetParam().framesKept / 30.0);
    EXPECT_EQ(facts.bytes, SizeOf(take));
    EXPECT_TRUE(IsFinishedAvi(take, GetParam().framesKept));
    EXPECT_EQ(HeaderFrameCount(take), GetParam().framesKept);
    EXPECT_FALSE(std::filesystem::exists(RepairFileOf(take)));

    const std::string expected = folder / "expected.avi";
    WriteFinishedTake(expected, GetParam().framesKept);
    EXPECT_EQ(FrameDigests(take), original.substr(0, FrameDigests(expected).size()));
    EXPECT_TRUE(ContentOf(take) == ContentOf(expected)) << "the repair differs from avimux's file";
}

INSTANTIATE_TEST_SUITE_P(TakeRepair, CutTake,
    ::testing::Values(
        Cut { "in the middle of a frame", 10 * kSmallChunk + 8 + kSmallFrame / 2, 10 },
        Cut { "inside a chunk's header", 10 * kSmallChunk + 4, 10 },
        Cut { "one byte short of a frame's end", 10 * kSmallChunk - 1, 9 },
        Cut { "right after a frame", 10 * kSmallChunk, 10 },
        Cut { "before the first frame", 0, 0 }),
    [](const auto& info) {
        std::string name = info.param.where;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// The frame digests of `digests` (one a line) but those whose numbers are in `dropped`.
std::string Without(const std::string& digests, std::initializer_list<int> dropped) {
    std::string kept;
    size_t at = 0;
    for (int frame = 0; at < digests.size(); ++frame) {
        const size_t end = digests.find('\n', at) + 1;
        if (std::find(dropped.begin(), dropped.end(), frame) == dropped.end())
            kept += digests.substr(at, end - at);
        at = end;
    }
    return kept;
}

void Overwrite(const std::string& file, uint64_t at, const std::string& bytes) {
    std::FILE* out = std::fopen(file.c_str(), "r+b");
    ASSERT_TRUE(out);
    ASSERT_EQ(std::fseek(out, long(at), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
}

// A killed take of 30 frames, its last cut off, with one chunk header damaged: every other whole
// frame is kept, as ffmpeg reads them.
struct Damage {
    const char* where;
    int chunk; // whose header is damaged
    const char* header; // the 8 bytes written over it
};

class DamagedTake : public ::testing::TestWithParam<Damage> { };

TEST_P(DamagedTake, IsRepairedWithEveryWholeFrameAroundTheDamage) {
    ScratchFolder folder;
    const std::string take = folder / "TFR7.tmp";
    WriteFinishedTake(take, 30);
    const uint64_t first = FirstChunkOf(take);
    ASSERT_GT(first, 0u);
    const std::string expected = Without(FrameDigests(take), { GetParam().chunk, 29 });
    ASSERT_EQ(truncate(take.c_str(), off_t(first + 29 * kSmallChunk + 100)), 0);
    Overwrite(
        take, first + uint64_t(GetParam().chunk) * kSmallChunk, std::string(GetParam().header, 8));

    TakeFacts facts;
    std::string error;
    ASSERT_EQ(RepairTake(take, &facts, &error), TakeRepair::Repaired) << error;
    EXPECT_EQ(facts.frames, 28u);
    EXPECT_EQ(facts.skipped, 1u);
    EXPECT_TRUE(IsFinishedAvi(take, 28));
    EXPECT_EQ(HeaderFrameCount(take), 28);
    EXPECT_EQ(FrameDigests(take), expected);
    EXPECT_FALSE(std::filesystem::exists(RepairFileOf(take)));
}

INSTANTIATE_TEST_SUITE_P(TakeRepair, DamagedTake,
    ::testing::Values(Damage { "middle_code", 10, "\x01\x02\x03\x04\x00\x96\x00\x00" },
        Damage { "middle_size", 10, "00db\xff\xff\xff\x7f" },
        Damage { "middle_renamed", 10, "XXXX\x00\x96\x00\x00" },
        Damage { "first_code", 0, "\xff\xff\xff\xff\xff\xff\xff\xff" },
        Damage { "first_size", 0, "00db\x00\x00\x00\xf0" },
        Damage { "next_to_last", 27, "\x00\x00\x00\x00\x00\x00\x00\x00" }),
    [](const auto& info) { return std::string(info.param.where); });

// A take that holds bytes of a frame but no whole one is no empty take: it is left as it was.
TEST(TakeRepair, LeavesATakeWithPartOfAFrameAsItWas) {
    ScratchFolder folder;
    const std::string take = folder / "TFR8.tmp";
    WriteFinishedTake(take, 3);
    const uint64_t first = FirstChunkOf(take);
    for (uint64_t cut : { uint64_t(12), uint64_t(8 + kSmallFrame / 2) }) {
        SCOPED_TRACE(cut);
        ASSERT_EQ(truncate(take.c_str(), off_t(first + cut)), 0);
        const std::string before = ContentOf(take);
        std::string error;
        EXPECT_EQ(RepairTake(take, nullptr, &error), TakeRepair::Failed);
        EXPECT_EQ(error, "it holds no whole frame");
        EXPECT_TRUE(ContentOf(take) == before);
    }
}

// The take's start is told from its time of last change, which its repair keeps.
TEST(TakeRepair, KeepsTheTakesTimeOfLastChange) {
    ScratchFolder folder;
    const std::string take = folder / "TFR9.tmp";
    WriteFinishedTake(take, 30);
    ASSERT_EQ(truncate(take.c_str(), off_t(FirstChunkOf(take) + 20 * kSmallChunk + 5)), 0);
    constexpr time_t kEnded = 1600000000;
    const struct timespec times[2] = { { kEnded, 0 }, { kEnded, 0 } };
    ASSERT_EQ(utimensat(AT_FDCWD, take.c_str(), times, 0), 0);

    TakeFacts facts;
    ASSERT_EQ(RepairTake(take, &facts), TakeRepair::Repaired);
    EXPECT_EQ(facts.ended, kEnded);
    struct stat info { };
    ASSERT_EQ(stat(take.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, kEnded);
    TakeFacts again;
    ASSERT_EQ(RepairTake(take, &again), TakeRepair::Finished);
    EXPECT_EQ(again.ended, kEnded);
}

// The repair starts only where it leaves a twentieth of the disk free after it: a disk shared
// with a recording is never filled by it.
TEST(TakeRepair, StartsOnlyWithRoomForItselfAndAMarginForOthers) {
    camlark::test::SmallTmpfs disk(64 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs could be mounted to fill its disk (root)";
    const std::string take = disk / "TFR10.tmp";
    for (bool crowded : { true, false }) {
        SCOPED_TRACE(crowded ? "crowded" : "roomy");
        WriteFinishedTake(take, 30);
        ASSERT_EQ(truncate(take.c_str(), off_t(FirstChunkOf(take) + 25 * kSmallChunk + 5)), 0);
        const std::string filler = disk / "filler";
        struct statvfs room { };
        ASSERT_EQ(statvfs(take.c_str(), &room), 0);
        const uint64_t free = uint64_t(room.f_bavail) * room.f_frsize;
        // Room for the repair twice over, but not for a margin of 3.2 MB besides.
        const uint64_t keep = 2 * SizeOf(take) + (1 << 20);
        if (crowded) {
            std::FILE* out = std::fopen(filler.c_str(), "wb");
            ASSERT_TRUE(out);
            ASSERT_EQ(posix_fallocate(fileno(out), 0, off_t(free - keep)), 0);
            std::fclose(out);
        }
        const std::string before = ContentOf(take);

        std::string error;
        const TakeRepair result = RepairTake(take, nullptr, &error);
        if (crowded) {
            EXPECT_EQ(result, TakeRepair::Failed);
            EXPECT_EQ(error, "No space left on device");
            EXPECT_TRUE(ContentOf(take) == before);
            EXPECT_FALSE(std::filesystem::exists(RepairFileOf(take)));
        } else {
            EXPECT_EQ(result, TakeRepair::Repaired) << error;
        }
        unlink(filler.c_str());
    }
}

// A recording killed while it writes: raw frames, and motion JPEG whose chunks have odd sizes and
// padding.
struct Killed {
    const char* name;
    const char* encoder;
    uint32_t frameSize; // of a raw frame; 0 for JPEG, whose frames ffprobe's scan keeps whole
};

class KilledTake : public ::testing::TestWithParam<Killed> { };

TEST_P(KilledTake, KeepsEveryWholeFrameAndDecodes) {
    ScratchFolder folder;
    const std::string take = folder / "TFR2.tmp";
    {
        AvimuxWriter writer(std::string("videotestsrc is-live=true pattern=ball ! ")
                + "video/x-raw,format=I420,width=320,height=240,framerate=30/1",
            GetParam().encoder, take);
        std::this_thread::sleep_for(1500ms);
        writer.Kill();
    }
    ASSERT_EQ(HeaderFrameCount(take), -1) << "the killed take already counts its frames";
    const int whole = GetParam().frameSize ? WholeFramesScanned(take, GetParam().frameSize)
                                           : camlark::test::ProbeVideo(take).frames;
    ASSERT_GE(whole, 20);
    const std::string scanned = FrameDigests(take);

    TakeFacts facts;
    std::string error;
    ASSERT_EQ(RepairTake(take, &facts, &error), TakeRepair::Repaired) << error;
    EXPECT_GE(int(facts.frames), whole - (GetParam().frameSize ? 0 : 1));
    EXPECT_LE(int(facts.frames), whole);
    EXPECT_TRUE(IsFinishedAvi(take, int(facts.frames)));
    EXPECT_EQ(scanned.substr(0, FrameDigests(take).size()), FrameDigests(take));
}

INSTANTIATE_TEST_SUITE_P(TakeRepair, KilledTake,
    ::testing::Values(Killed { "Raw", "! videoconvert ! video/x-raw,format=YUY2", 320 * 240 * 2 },
        Killed { "MotionJpeg", "! jpegenc", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TakeRepair, LeavesAFinishedTakeAsItWas) {
    ScratchFolder folder;
    const std::string take = folder / "TFR3.tmp";
    WriteFinishedTake(take, 12);
    const std::string before = ContentOf(take);
    const ino_t inode = InodeOf(take);

    TakeFacts facts;
    EXPECT_EQ(RepairTake(take, &facts), TakeRepair::Finished);
    EXPECT_EQ(facts.frames, 12u);
    EXPECT_DOUBLE_EQ(facts.seconds, 0.4);
    EXPECT_EQ(facts.bytes, before.size());
    EXPECT_EQ(InodeOf(take), inode);
    EXPECT_TRUE(ContentOf(take) == before);
}

TEST(TakeRepair, LeavesWhatIsNoTakeOfTheUsersAlone) {
    ScratchFolder folder;
    const std::string take = folder / "TFR4.tmp";
    WriteFinishedTake(take, 5);
    ASSERT_EQ(truncate(take.c_str(), off_t(SizeOf(take) - 100)), 0);
    const std::string text = folder / "notes.tmp";
    {
        std::FILE* file = std::fopen(text.c_str(), "w");
        ASSERT_TRUE(file);
        std::fputs("RIFF and nothing else, not a take at all\n", file);
        std::fclose(file);
    }
    const std::string link = folder / "link.tmp";
    ASSERT_EQ(symlink(take.c_str(), link.c_str()), 0);
    const std::string second = folder / "second-name.tmp";
    ASSERT_EQ(::link(take.c_str(), second.c_str()), 0);

    const std::string takeBefore = ContentOf(take);
    for (const std::string& path : { text, link, second }) {
        std::string error;
        EXPECT_EQ(RepairTake(path, nullptr, &error), TakeRepair::Unreadable) << path;
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_FALSE(std::filesystem::exists(RepairFileOf(path))) << path;
    }
    EXPECT_TRUE(ContentOf(take) == takeBefore);
    EXPECT_EQ(std::filesystem::read_symlink(link), take);
    EXPECT_EQ(RepairTake(folder / "missing.tmp", nullptr), TakeRepair::Unreadable);
}

constexpr const char* kBigRaw = "video/x-raw,format=YUY2,width=1920,height=1080,framerate=30/1";
constexpr uint32_t kBigFrame = 1920 * 1080 * 2;

// A take past 1 GiB, whose RIFFs avimux had begun extending with OpenDML when it was killed, and
// a repair of it that is itself killed half way.
TEST(TakeRepair, BigTakeKilledIsRepairedWithItsOpenDmlIndexesEvenAfterAKilledRepair) {
    ScratchFolder folder;
    const std::string take = folder / "TFR5.tmp";
    {
        AvimuxWriter writer("videotestsrc pattern=solid-color ! " + std::string(kBigRaw), "", take);
        const auto until = std::chrono::steady_clock::now() + 120s;
        while (SizeOf(take) < (uint64_t(1) << 30) + (uint64_t(100) << 20)
            && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(10ms);
        writer.Kill();
    }
    const uint64_t size = SizeOf(take);
    ASSERT_GE(size, (uint64_t(1) << 30) + (uint64_t(100) << 20));
    const int whole = WholeFramesScanned(take, kBigFrame);
    const ino_t inode = InodeOf(take);

    // The repair killed once its new file has grown: the take is as it was.
    const pid_t repair = fork();
    if (repair == 0) {
        RepairTake(take, nullptr);
        _exit(0);
    }
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (SizeOf(RepairFileOf(take)) < (uint64_t(200) << 20)
        && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    kill(repair, SIGKILL);
    waitpid(repair, nullptr, 0);
    EXPECT_EQ(InodeOf(take), inode);
    EXPECT_EQ(SizeOf(take), size);
    EXPECT_EQ(HeaderFrameCount(take), -1);

    TakeFacts facts;
    std::string error;
    ASSERT_EQ(RepairTake(take, &facts, &error), TakeRepair::Repaired) << error;
    EXPECT_FALSE(std::filesystem::exists(RepairFileOf(take)));
    EXPECT_EQ(int(facts.frames), whole);
    EXPECT_EQ(HeaderFrameCount(take), whole);
    EXPECT_TRUE(IsFinishedAvi(take, whole));
}

// A program that ends while it repairs (the window system gone) removes the repair's half-written
// file on its way out; the take is as it was.
TEST(TakeRepair, ARepairCutShortByTheProgramsEndLeavesNoFile) {
    ScratchFolder folder;
    const std::string take = folder / "TFR11.tmp";
    {
        AvimuxWriter writer(
            "videotestsrc num-buffers=40 pattern=solid-color ! " + std::string(kBigRaw), "", take);
        ASSERT_TRUE(writer.Wait());
    }
    ASSERT_EQ(truncate(take.c_str(), off_t(SizeOf(take) - kBigFrame / 2)), 0);
    const std::string before = ContentOf(take);
    const ino_t inode = InodeOf(take);

    const pid_t child = fork();
    if (child == 0) {
        std::thread repair([&] { RepairTake(take, nullptr); });
        repair.detach();
        // Until the repair has written part of its file (or, too quick, replaced the take).
        while (SizeOf(RepairFileOf(take)) < (uint64_t(20) << 20) && InodeOf(take) == inode)
            std::this_thread::sleep_for(1ms);
        platform::media::RemoveRepairFile();
        _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(std::filesystem::exists(RepairFileOf(take)));
    EXPECT_EQ(InodeOf(take), inode);
    EXPECT_TRUE(ContentOf(take) == before);
}

// A big take cut in its last frame is repaired into exactly what avimux writes for the frames
// before it: the same RIFFs, OpenDML indexes and idx1.
TEST(TakeRepair, BigTakeIsLaidOutAsAvimuxLaysItOut) {
    ScratchFolder folder;
    const std::string take = folder / "TFR6.tmp";
    constexpr int kFrames = 262;
    {
        AvimuxWriter writer("videotestsrc num-buffers=" + std::to_string(kFrames + 1)
                + " pattern=solid-color ! " + kBigRaw,
            "", take);
        ASSERT_TRUE(writer.Wait());
    }
    ASSERT_EQ(truncate(take.c_str(), off_t(SizeOf(take) - kBigFrame / 2)), 0);
    TakeFacts facts;
    ASSERT_EQ(RepairTake(take, &facts), TakeRepair::Repaired);
    EXPECT_EQ(facts.frames, uint32_t(kFrames));

    const std::string expected = folder / "expected.avi";
    {
        AvimuxWriter writer("videotestsrc num-buffers=" + std::to_string(kFrames)
                + " pattern=solid-color ! " + kBigRaw,
            "", expected);
        ASSERT_TRUE(writer.Wait());
    }
    EXPECT_EQ(SizeOf(take), SizeOf(expected));
    EXPECT_EQ(CommandOutput("cmp " + Quoted(take) + " " + Quoted(expected) + " 2>&1"), "");
}

} // namespace
