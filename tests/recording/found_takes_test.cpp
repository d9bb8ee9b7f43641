// Takes that earlier runs left unsaved (killed, or kept at a clean exit) are found at the next
// start, repaired and offered: saved whole, discarded, or left for the start after.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/testing/private_x_server.h"
#include "recording/found_takes.h"
#include "tests/platform/system/scratch.h"
#include "tests/support/avi_probe.h"
#include "tests/support/fault_child_run.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using camlark::test::ScratchFolder;
using camlark::test::SmallTmpfs;
using platform::testing::PrivateXServer;

// The first line of the question. Messages reported by the child carry line breaks as a backslash
// and an "n", while FoundTakesText gives real newlines.
constexpr const char* kQuestion = "Camlark found recordings that were not saved.";

// One start of the program in `tmpdir` that answers the question about found takes.
struct Start {
    // Stays -1 unless Finish reports a code.
    int exitCode = -1;
    // Whatever the child reports under "take". It is used as the take's path.
    std::string take;
    std::vector<std::string> messages;
    std::vector<std::string> buttons;
};

// QT_QPA_PLATFORM and TMPDIR always override any values the caller passes for them. The child gets
// the answer, the save name and the recording length as its arguments, reports the take, finishes,
// and its reported messages and button rows are collected.
Start StartAndAnswer(const fs::path& tmpdir, const std::string& answer,
    const std::string& saveTo = "", double recordSeconds = 0,
    std::map<std::string, std::string> environment = {}) {
    environment["QT_QPA_PLATFORM"] = "offscreen";
    environment["TMPDIR"] = tmpdir.string();
    FaultChildRun child(
        { "found-takes", answer, saveTo, std::to_string(recordSeconds) }, environment);
    Start start;
    start.take = child.WaitFor("take", 20000);
    start.exitCode = child.Finish(60000);
    start.messages = child.Values("message");
    start.buttons = child.Values("question-buttons");
    return start;
}

// What the question lists of each take: its start time, its length in seconds ("1 second", "2
// seconds") and its size. Empty when the message does not list them so.
std::smatch TakeLine(const std::string& message, int takes = 1) {
    // Builds a pattern of the question, then for each take an escaped line break followed by
    // "start, N second(s), X.Y MB". With the break after the question this leaves a blank line
    // before the first take. For one take, groups 1 and 2 are the number and the unit.
    std::smatch line;
    std::string lines;
    for (int i = 0; i < takes; ++i)
        lines += "\\\\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d, (\\d+) (seconds?), \\d+\\.\\d MB";
    std::regex_match(message, line, std::regex(std::string(kQuestion) + "\\\\n" + lines));
    // Walks the number/unit pairs and rejects disagreeing ones. "1 second" and "2 seconds" pass,
    // while "1 seconds" or "2 second" give an empty match. A failed match leaves the result empty,
    // so the loop does not run.
    for (size_t take = 1; take + 1 < line.size(); take += 2) {
        if ((line[take] == "1") != (line[take + 1] == "second"))
            return {};
    }
    return line;
}

// Raw bytes of the whole file. Empty when it cannot be opened.
std::string ContentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A recording killed as a power cut ends it, after `seconds` of recording; with sound in the mode
// sound-until-ended.
fs::path KilledRecording(const fs::path& tmpdir, double seconds,
    std::map<std::string, std::string> environment = {}, const char* mode = "until-ended") {
    // Both variables are forced, so the child runs offscreen with its takes in `tmpdir`.
    environment["QT_QPA_PLATFORM"] = "offscreen";
    environment["TMPDIR"] = tmpdir.string();
    FaultChildRun child({ mode }, environment);
    const fs::path take = child.WaitUntilRecording();
    // An empty path means no recording started. Callers assert on it.
    if (take.empty())
        return {};
    // "ready" comes 1.5 s into the recording.
    std::this_thread::sleep_for(std::chrono::milliseconds(int((seconds - 1.5) * 1000)));
    // SIGKILL gives the child no chance to finish the take, so its headers are left as they were
    // during recording.
    child.Signal(SIGKILL);
    child.Finish(10000);
    return take;
}

TEST(FoundTakesTest, ATakeKilledWhileRecordingIsOfferedOnceAndSavedWithEveryFrame) {
    // 1.5 s kills right at the ready report, with no sleep; 5.0 s sleeps for 3.5 s after it.
    for (double seconds : { 1.5, 5.0 }) {
        SCOPED_TRACE(std::to_string(seconds) + " s recorded");
        ScratchFolder tmpdir;
        ScratchFolder saved;
        const fs::path take = KilledRecording(tmpdir.path(), seconds);
        ASSERT_FALSE(take.empty());
        ASSERT_TRUE(fs::exists(take));
        // The assertion message ties -1 to a header that does not yet count frames, which is the
        // case for a take whose recording was cut off.
        ASSERT_EQ(HeaderFrameCount(take), -1) << "the killed take already counts its frames";

        // The save name has no extension, so the saved file is clip.avi.
        const Start start = StartAndAnswer(tmpdir.path(), "save", saved / "clip");
        EXPECT_EQ(start.exitCode, 0);
        ASSERT_EQ(start.messages.size(), 1u);
        const std::smatch line = TakeLine(start.messages[0]);
        ASSERT_FALSE(line.empty()) << start.messages[0];
        EXPECT_NEAR(std::stod(line[1]), seconds, 1.0);
        EXPECT_EQ(start.buttons, std::vector<std::string> { "Save...|Discard|Later" });
        // At most the last second before the kill is lost.
        EXPECT_TRUE(IsFinishedAvi(saved / "clip.avi", int((seconds - 1) * 30)));
        EXPECT_FALSE(fs::exists(take.parent_path())) << "the saved take's folder is left";

        // The take is gone after saving, so a following start asks nothing.
        const Start next = StartAndAnswer(tmpdir.path(), "later");
        EXPECT_TRUE(next.messages.empty()) << "a saved take is offered again";
    }
}

// An H.264 recording (chosen in Capture › Formats) killed: its Matroska take is repaired and saved
// as MP4 with every whole frame it holds.
TEST(FoundTakesTest, AKilledH264TakeIsRepairedAndSavedAsMp4WithEveryWholeFrame) {
    ScratchFolder tmpdir;
    ScratchFolder saved;
    ScratchFolder config;
    fs::create_directories(config / "camlark");
    // XDG_CONFIG_HOME points at this scratch folder, whose formats.conf chooses h264 recordings.
    // Both the recording and the start that saves it get the same environment.
    std::ofstream(fs::path(config / "camlark") / "formats.conf")
        << "[formats]\nrecordings = h264\n";
    const std::map<std::string, std::string> h264 { { "XDG_CONFIG_HOME", config.path().string() } };
    const fs::path take = KilledRecording(tmpdir.path(), 4.0, h264);
    ASSERT_FALSE(take.empty());
    // Compares only the file's first four bytes with those expected of a Matroska take.
    ASSERT_EQ(ContentOf(take).substr(0, 4), "\x1A\x45\xDF\xA3") << "the take is no Matroska file";
    const ProbedVideo killed = ProbeVideo(take);
    ASSERT_EQ(killed.codec, "h264");
    // At least 75 frames in a 4 s kill, allowing for the 1.5 s start and the frames still
    // unwritten when it was killed.
    ASSERT_GE(killed.frames, int(2.5 * 30));

    const Start start = StartAndAnswer(tmpdir.path(), "save", saved / "clip", 0, h264);
    EXPECT_EQ(start.exitCode, 0);
    ASSERT_EQ(start.messages.size(), 1u);
    const std::smatch line = TakeLine(start.messages[0]);
    ASSERT_FALSE(line.empty()) << start.messages[0];
    EXPECT_NEAR(std::stod(line[1]), 4.0, 1.5);
    const fs::path mp4 = saved / "clip.mp4";
    const ProbedVideo video = ProbeVideo(mp4);
    EXPECT_EQ(video.codec, "h264");
    // The repair keeps exactly the frames ffprobe found in the killed take.
    EXPECT_EQ(video.frames, killed.frames);
    EXPECT_TRUE(platform::testing::DecodesCleanly(mp4));
    EXPECT_FALSE(fs::exists(take.parent_path())) << "the saved take's folder is left";
}

// What ffmpeg reads of a take's sound stream: its packets' sizes, without help from an index.
struct SoundPackets {
    // The sum of every sound packet's size.
    int64_t bytes = 0;
    // The single largest packet. It bounds how much sound one lost packet can take away.
    int64_t largest = 0;
};

// +ignidx makes ffprobe ignore the file's index and read the packets themselves, which a killed
// take needs. Each output line is one packet's size. An empty or non-numeric line counts as 0.
SoundPackets ScanSound(const fs::path& take) {
    std::istringstream sizes(CommandOutput("ffprobe -v error -fflags +ignidx -select_streams a:0 "
                                           "-show_entries packet=size -of csv=p=0 '"
        + take.string() + "' 2>/dev/null"));
    SoundPackets packets;
    for (std::string line; std::getline(sizes, line);) {
        const int64_t size = std::atoll(line.c_str());
        packets.bytes += size;
        packets.largest = std::max(packets.largest, size);
    }
    return packets;
}

// The 16-bit stereo samples ffmpeg decodes of a take's sound.
int64_t DecodedSamples(const fs::path& take) {
    // Decodes to signed 16-bit little-endian stereo on stdout, so each sample takes 4 bytes. A
    // second at 48000 Hz is 192000 bytes, which gives 48000.
    return int64_t(CommandOutput(
               "ffmpeg -v error -i '" + take.string() + "' -map 0:a -f s16le -ac 2 - 2>/dev/null")
                       .size())
        / 4;
}

// What a take's headers count of a stream ("v:0", "a:0"): frames, or samples of its sound.
int64_t HeaderLength(const fs::path& take, const std::string& stream) {
    // Reads the stream's nb_frames from the headers. atoll gives 0 when ffprobe prints nothing
    // numeric.
    return std::atoll(CommandOutput("ffprobe -v error -select_streams " + stream
        + " -show_entries stream=nb_frames -of csv=p=0 '" + take.string() + "' 2>/dev/null")
                          .c_str());
}

TEST(FoundTakesTest, ATakeWithSoundKilledWhileRecordingIsSavedWithBothStreamsWhole) {
    ScratchFolder tmpdir;
    ScratchFolder saved;
    // The sound-until-ended mode records sound alongside the pictures.
    const fs::path take = KilledRecording(tmpdir.path(), 3.0, {}, "sound-until-ended");
    ASSERT_FALSE(take.empty());
    const int recordedFrames = ProbeVideo(take).frames;
    const SoundPackets recorded = ScanSound(take);
    ASSERT_GE(recordedFrames, 30);
    // 48000 * 4 bytes is one second of 16-bit stereo at 48000 Hz.
    ASSERT_GT(recorded.bytes, 48000 * 4) << "the killed take holds no second of sound";

    const Start start = StartAndAnswer(tmpdir.path(), "save", saved / "clip");
    EXPECT_EQ(start.exitCode, 0);
    ASSERT_EQ(start.messages.size(), 1u);
    const fs::path clip = saved / "clip.avi";
    // Exactly two streams, video first and sound second.
    EXPECT_EQ(CommandOutput("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '"
                  + clip.string() + "'"),
        "video\naudio\n");
    const int frames = ProbeVideo(clip).frames;
    EXPECT_NEAR(frames, recordedFrames, 1);
    EXPECT_EQ(HeaderLength(clip, "v:0"), frames);
    const int64_t samples = DecodedSamples(clip);
    // The decoded samples may differ from the recorded bytes by at most one largest packet's
    // worth, so the kill may cost part of a packet.
    EXPECT_NEAR(double(samples), double(recorded.bytes / 4), double(recorded.largest / 4));
    // The sound header counts exactly the samples that decode.
    EXPECT_EQ(HeaderLength(clip, "a:0"), samples);
}

// Lengths are rounded to whole seconds, with halves rounding up: 0.4 gives 0, 0.6 and 1.4 give 1,
// and 1.5 gives 2. A long take is still given in seconds (61). The 2500000 in the take is listed
// as 2.5 MB in every row.
TEST(FoundTakesTest, EachTakeIsListedWithItsLengthInWholeSecondsAndItsSize) {
    const struct {
        double seconds;
        const char* listed;
    } cases[] = { { 0.4, ", 0 seconds, 2.5 MB" }, { 0.6, ", 1 second, 2.5 MB" },
        { 1.0, ", 1 second, 2.5 MB" }, { 1.4, ", 1 second, 2.5 MB" },
        { 1.5, ", 2 seconds, 2.5 MB" }, { 61.0, ", 61 seconds, 2.5 MB" } };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.seconds);
        const FoundTake take { "/tmp/camlark-000000/TFR0.tmp", { 30, row.seconds, 2500000, 0 } };
        const std::string text = FoundTakesText({ take }).ToUtf8();
        const std::string listed = row.listed;
        // The text must start with the question and a blank line, this time with real newlines.
        EXPECT_EQ(text.rfind(std::string(kQuestion) + "\n\n", 0), 0u) << text;
        ASSERT_GE(text.size(), listed.size());
        EXPECT_EQ(text.substr(text.size() - listed.size()), listed) << text;
    }
}

// Stop's copy across file systems (onto a tmpfs of the test's own), killed while it is held at
// its first report: the take's bytes are in the new file, which has not replaced the target yet.
TEST(FoundTakesTest, ATakeKilledDuringStopsCopyIsOfferedWholeAndTheTargetKeepsItsBytes) {
    // 32 << 20 bytes is 32 MiB. Being a different file system, it forces a real copy instead of a
    // rename.
    SmallTmpfs elsewhere(32 << 20);
    if (!elsewhere.mounted())
        GTEST_SKIP() << "no tmpfs could be mounted to copy the take across file systems (root)";
    for (bool existing : { true, false }) {
        SCOPED_TRACE(existing ? "over an existing file" : "under a new name");
        ScratchFolder tmpdir;
        ScratchFolder saved;
        const fs::path target = elsewhere / (existing ? "existing.avi" : "new.avi");
        const std::string earlier = "the bytes of an earlier clip";
        if (existing)
            std::ofstream(target, std::ios::binary) << earlier;
        // The child records, ends while saving into `target`, and holds at its first progress
        // report until killed.
        FaultChildRun child({ "end-while-saving", "kill", target.string() },
            { { "QT_QPA_PLATFORM", "offscreen" }, { "TMPDIR", tmpdir.path().string() } });
        const fs::path take = child.WaitFor("take", 20000);
        ASSERT_EQ(child.WaitFor("progress-shown", 30000), "yes");
        child.Signal(SIGKILL);
        child.Finish(10000);
        // An existing target keeps its earlier bytes and a new name never appears, because the
        // copy goes elsewhere until it is complete.
        if (existing)
            EXPECT_TRUE(ContentOf(target) == earlier) << "the partial copy replaced the file";
        else
            EXPECT_FALSE(fs::exists(target));
        // Stop had already finished the take before the copy began, so it holds at least 20 frames
        // even though the process was killed.
        ASSERT_TRUE(IsFinishedAvi(take, 20)) << "Stop's graph stop did not finish the take";
        const std::string whole = ContentOf(take);

        const Start start = StartAndAnswer(tmpdir.path(), "save", saved / "found");
        EXPECT_EQ(start.exitCode, 0);
        ASSERT_EQ(start.messages.size(), 1u);
        const std::smatch line = TakeLine(start.messages[0]);
        ASSERT_FALSE(line.empty()) << start.messages[0];
        EXPECT_NEAR(std::stod(line[1]), 1.5, 1.0);
        // A finished take is saved byte for byte as it was.
        EXPECT_TRUE(ContentOf(saved / "found.avi") == whole) << "the saved take is not the take";
        EXPECT_FALSE(fs::exists(take.parent_path())) << "the saved take's folder is left";
    }
}

TEST(FoundTakesTest, ATakeKeptAtACleanExitIsOfferedUntilItIsDiscarded) {
    ScratchFolder tmpdir;
    // No found takes exist yet, so this first start asks nothing. It records 1.5 s and answers
    // "later" to keep the take at exit.
    const Start first = StartAndAnswer(tmpdir.path(), "later", "", 1.5);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_TRUE(first.messages.empty());
    const fs::path take = first.take;
    ASSERT_TRUE(IsFinishedAvi(take, 20));
    const uintmax_t size = fs::file_size(take);

    // Later, and a save dialog cancelled, keep it for the next start.
    for (const char* answer : { "later", "save" }) {
        SCOPED_TRACE(answer);
        const Start start = StartAndAnswer(tmpdir.path(), answer);
        ASSERT_EQ(start.messages.size(), 1u);
        EXPECT_FALSE(TakeLine(start.messages[0]).empty()) << start.messages[0];
        // Neither answer touches the take: its size stays the same.
        EXPECT_EQ(fs::file_size(take), size);
    }
    const Start discarded = StartAndAnswer(tmpdir.path(), "discard");
    // Discarding still shows the question once.
    EXPECT_EQ(discarded.messages.size(), 1u);
    EXPECT_FALSE(fs::exists(take.parent_path()));
    // No folder with the take-folder prefix may be left behind.
    for (const auto& entry : fs::directory_iterator(tmpdir.path()))
        EXPECT_NE(entry.path().filename().string().rfind("camlark-", 0), 0u) << entry.path();
}

// Save... with a name typed without ".avi": the save dialog asks about the file it writes.
TEST(FoundTakesTest, SavingAsksWhetherToReplaceTheFileTheSaveWrites) {
    // The expected replace questions use the child's escaped line break.
    const struct {
        const char* planted;
        const char* typed;
        std::vector<std::string> asked;
    } cases[] = {
        { "clip.avi", "clip", { "clip.avi already exists.\\nDo you want to replace it?" } },
        { "bare", "bare", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planted);
        ScratchFolder tmpdir;
        ScratchFolder saved;
        std::ofstream(saved / c.planted) << "old";
        const Start first = StartAndAnswer(tmpdir.path(), "later", "", 1.5);
        ASSERT_TRUE(IsFinishedAvi(first.take, 20));

        const Start start = StartAndAnswer(tmpdir.path(), "save", saved / c.typed);
        ASSERT_FALSE(start.messages.empty());
        EXPECT_FALSE(TakeLine(start.messages[0]).empty()) << start.messages[0];
        // Messages after the question are the save dialog's replace questions, in order.
        const std::vector<std::string> asked(start.messages.begin() + 1, start.messages.end());
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(IsFinishedAvi(saved / (std::string(c.typed) + ".avi"), 20));
        // "bare" is planted but "bare.avi" is written, so the planted file must keep "old". When
        // the two names are the same, the file is replaced by design.
        if (std::string(c.planted) != std::string(c.typed) + ".avi") {
            EXPECT_EQ(ContentOf(saved / c.planted), "old");
        }
        // The saved take is removed.
        EXPECT_FALSE(fs::exists(first.take));
    }
}

TEST(FoundTakesTest, ALiveCamlarksTakeIsNeitherOfferedNorTouched) {
    ScratchFolder tmpdir;
    // This child is still recording when the second start looks for takes.
    FaultChildRun live({ "until-ended" },
        { { "QT_QPA_PLATFORM", "offscreen" }, { "TMPDIR", tmpdir.path().string() } });
    const fs::path take = live.WaitUntilRecording();
    ASSERT_FALSE(take.empty());

    const Start second = StartAndAnswer(tmpdir.path(), "discard");
    EXPECT_EQ(second.exitCode, 0);
    // A take that belongs to a running process is neither offered nor removed.
    EXPECT_TRUE(second.messages.empty());
    EXPECT_TRUE(fs::exists(take));

    // The running child is ended normally, and its own take must then be finished.
    live.Signal(SIGTERM);
    ExpectEndedWithTheTakeFinished(live, take);
}

// A display with no server behind it: the takes are named as without any display, before the
// line that says which display could not be opened.
TEST(FoundTakesTest, WithADisplayThatCannotBeOpenedAKilledTakeIsKeptAndNamed) {
    // The socket file for display :999 would mean a server is there, and the display could then be
    // opened.
    if (fs::exists("/tmp/.X11-unix/X999"))
        GTEST_SKIP() << "an X server runs as :999";
    ScratchFolder tmpdir;
    const fs::path take = KilledRecording(tmpdir.path(), 1.5);
    ASSERT_FALSE(take.empty());
    FaultChildRun child({ "found-takes", "discard", "" },
        { { "QT_QPA_PLATFORM", "" }, { "DISPLAY", ":999" }, { "WAYLAND_DISPLAY", "" },
            { "TMPDIR", tmpdir.path().string() } });
    // Exits with 1 without making the main dialog. This is shown by the missing "take" value.
    EXPECT_EQ(child.Finish(30000), 1);
    EXPECT_TRUE(child.Values("take").empty()) << "the main dialog was made";
    ExpectTheTakeKept(child, take);
    const std::string errors = child.ErrorOutput();
    // The take's path must come before the display error line. A missing path gives npos, which
    // fails the EXPECT_LT.
    const size_t named = errors.find(take.string());
    const size_t line = errors.find("camlark: cannot open the display :999");
    EXPECT_NE(line, std::string::npos) << errors;
    EXPECT_LT(named, line) << errors;
    EXPECT_TRUE(fs::exists(take));
}

TEST(FoundTakesTest, WithNoWindowSystemAKilledTakeIsRepairedAndKept) {
    ScratchFolder tmpdir;
    const fs::path take = KilledRecording(tmpdir.path(), 1.5);
    ASSERT_FALSE(take.empty());
    // The killed take's header does not count frames before this run.
    ASSERT_EQ(HeaderFrameCount(take), -1);
    FaultChildRun child({ "found-takes", "discard", "" },
        { { "QT_QPA_PLATFORM", "" }, { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" },
            { "TMPDIR", tmpdir.path().string() } });
    EXPECT_EQ(child.Finish(30000), 1);
    EXPECT_TRUE(child.Values("take").empty()) << "the main dialog was made";
    ExpectTheTakeKept(child, take);
    const std::string errors = child.ErrorOutput();
    // The exact line says DISPLAY is unset.
    EXPECT_NE(errors.find("camlark: no window system to show the window on (DISPLAY is not set)\n"),
        std::string::npos)
        << errors;

    // Once a window can be shown, the kept take is offered, and discarding it removes its folder.
    const Start start = StartAndAnswer(tmpdir.path(), "discard");
    EXPECT_EQ(start.messages.size(), 1u) << "the kept take is not offered once a window can ask";
    EXPECT_FALSE(fs::exists(take.parent_path()));
}

// A take folder of an ended run made by hand, holding `name` with `content`.
fs::path HandMadeTake(const fs::path& tmpdir, const std::string& name, const std::string& content) {
    // A fixed folder with the take-folder prefix, with permissions set to owner-only, replacing
    // any others. No running process owns it.
    const fs::path folder = tmpdir / "camlark-AbC123";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(folder / name, std::ios::binary) << content;
    return folder / name;
}

// Where the movie data of a take begins: right after the "movi" of its movie list.
size_t FirstChunkOf(const fs::path& take) {
    // Looks only in the first 64 KiB. Gives 0 when "movi" is not there, which callers do not
    // expect.
    const size_t movie = ContentOf(take).substr(0, 65536).find("movi");
    return movie == std::string::npos ? 0 : movie + 4;
}

TEST(FoundTakesTest, AFileThatIsNoRecordingIsOfferedWithKeepAndDiscardUntilDiscarded) {
    // A fixed formula, so the same 100 bytes come every run. Each is (i * 7919 + 13) mod 251,
    // which lies from 0 to 250.
    std::string random(100, 0);
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    const struct {
        const char* what;
        std::string content;
    } cases[] = { { "100 random bytes", random },
        { "a text file", "Shopping list: milk, bread, a new camera.\n" } };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        ScratchFolder tmpdir;
        const fs::path file = HandMadeTake(tmpdir.path(), "TFR1A2B.tmp", row.content);
        // Neither answer may change the file. "save" on something that is not a recording keeps it
        // like "later".
        for (const char* answer : { "save", "later" }) {
            SCOPED_TRACE(answer);
            const Start kept = StartAndAnswer(tmpdir.path(), answer);
            EXPECT_EQ(kept.exitCode, 0);
            ASSERT_EQ(kept.messages.size(), 1u);
            // The line names the file itself, with its size rounded to 0.0 MB and the reason,
            // instead of a start time and length.
            EXPECT_EQ(kept.messages[0],
                std::string(kQuestion) + "\\n\\n" + file.string()
                    + ", 0.0 MB, not a recording Camlark can read");
            EXPECT_EQ(kept.buttons, std::vector<std::string> { "Keep|Discard" });
            EXPECT_TRUE(ContentOf(file) == row.content);
        }
        // Discarding removes the whole hand-made folder.
        const Start discarded = StartAndAnswer(tmpdir.path(), "discard");
        EXPECT_EQ(discarded.messages.size(), 1u);
        EXPECT_FALSE(fs::exists(file.parent_path()));
    }
}

// A killed take with one damaged chunk header in its middle is saved with every other frame.
TEST(FoundTakesTest, AKilledTakeWithADamagedChunkIsSavedWithEveryOtherFrame) {
    ScratchFolder tmpdir;
    const fs::path take = KilledRecording(tmpdir.path(), 4.0);
    ASSERT_FALSE(take.empty());
    const int frames = ProbeVideo(take).frames;
    ASSERT_GE(frames, 60);
    // The header of the chunk halfway through is written over.
    const std::string content = ContentOf(take);
    // Each chunk is a 4-byte id, a 4-byte little-endian size read into the host's uint32_t, the
    // data, and one pad byte when the size is odd. A size of 57601 moves on 8 + 57601 + 1 = 57610
    // bytes. The loop skips frames / 2 chunks and stops early at the end of the file.
    size_t chunk = FirstChunkOf(take);
    for (int i = 0; i < frames / 2 && chunk + 8 <= content.size(); ++i) {
        uint32_t size = 0;
        std::memcpy(&size, content.data() + chunk + 4, 4);
        chunk += 8 + size + (size & 1);
    }
    // The chunk reached must be a video frame ("00d"), so the damage lands on a frame and not on
    // another kind of chunk.
    ASSERT_EQ(content.substr(chunk, 3), "00d") << "no frame's chunk at " << chunk;
    {
        // The stream is scoped, so it is closed and flushed before the child reads the take.
        std::fstream out(take, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff(chunk));
        out.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
    }

    ScratchFolder saved;
    const Start start = StartAndAnswer(tmpdir.path(), "save", saved / "clip");
    EXPECT_EQ(start.exitCode, 0);
    ASSERT_EQ(start.messages.size(), 1u);
    // The damaged frame goes, and the last one where the kill cut it off.
    EXPECT_TRUE(IsFinishedAvi(saved / "clip.avi", frames - 2));
}

// A take the repair cannot make whole is offered with the reason in its line, and saved as it is.
TEST(FoundTakesTest, ATakeThatCouldNotBeRepairedIsOfferedWithTheReasonAndSavedAsItIs) {
    // 64 << 20 bytes is 64 MiB of tmpfs.
    SmallTmpfs disk(64 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs could be mounted to fill its disk (root)";
    for (bool full : { true, false }) {
        SCOPED_TRACE(full ? "its disk is full" : "it holds part of a frame");
        ScratchFolder scratch;
        // In the full case the take lives on the small disk itself, so filling that disk is what
        // the repair meets.
        const fs::path tmpdir = full ? fs::path(disk / "tmp") : scratch.path();
        fs::create_directory(tmpdir);
        const fs::path take = KilledRecording(tmpdir, 1.5);
        ASSERT_FALSE(take.empty());
        const fs::path filler = disk / "filler";
        if (full) {
            // Room for the repair, but not for it and a twentieth of the disk.
            const fs::space_info room = fs::space(tmpdir);
            // Leaves the take's size plus 3 << 19 (1.5 MiB) free. That is enough to repair it, but
            // less than the 3.2 MiB that is a twentieth of 64 MiB.
            const uintmax_t keep = fs::file_size(take) + (3 << 19);
            const int out = open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(out, 0);
            // posix_fallocate takes the rest of the free space, which plain writes of zeros might
            // not hold on to.
            EXPECT_EQ(posix_fallocate(out, 0, off_t(room.available - keep)), 0);
            close(out);
        } else {
            // Cuts the take to 100 bytes past "movi", so no whole frame is left.
            fs::resize_file(take, FirstChunkOf(take) + 100);
        }
        const std::string before = ContentOf(take);

        ScratchFolder saved;
        const Start start = StartAndAnswer(tmpdir, "save", saved / "clip");
        EXPECT_EQ(start.exitCode, 0);
        ASSERT_EQ(start.messages.size(), 1u);
        const std::string reason = full ? "No space left on device" : "it holds no whole frame";
        const std::string message = start.messages[0];
        const std::string told = ", could not be repaired: " + reason;
        ASSERT_GE(message.size(), told.size()) << message;
        EXPECT_EQ(message.substr(message.size() - told.size()), told);
        EXPECT_EQ(start.buttons, std::vector<std::string> { "Save...|Discard|Later" });
        // Unrepaired takes are saved byte for byte as they were found.
        EXPECT_TRUE(ContentOf(saved / "clip.avi") == before) << "the take was not saved as it was";
        EXPECT_FALSE(fs::exists(take.parent_path()));
        // fs::remove does not throw when the filler does not exist, which is the case in the
        // second iteration.
        fs::remove(filler);
    }
}

// A take's start time is told from the take, not from when a start repaired it.
TEST(FoundTakesTest, ATakesStartTimeStaysTheSameAcrossStarts) {
    ScratchFolder tmpdir;
    const fs::path take = KilledRecording(tmpdir.path(), 1.5);
    ASSERT_FALSE(take.empty());
    // 400 days back, so the time the take ends with is clearly not the current time.
    const auto ended = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(take, ended);
    std::vector<std::string> listed;
    for (int start = 0; start < 2; ++start) {
        const Start later = StartAndAnswer(tmpdir.path(), "later");
        ASSERT_EQ(later.messages.size(), 1u);
        ASSERT_FALSE(TakeLine(later.messages[0]).empty()) << later.messages[0];
        listed.push_back(later.messages[0]);
    }
    // Both starts list the same start time, and repairing did not change the take's modification
    // time.
    EXPECT_EQ(listed[0], listed[1]);
    EXPECT_EQ(fs::last_write_time(take), ended);
}

// Every way out of the question names each take kept: SIGTERM's, and the X server's end.
TEST(FoundTakesTest, EndingWhileTheQuestionIsUpNamesTheKeptTake) {
    for (bool serverEnds : { false, true }) {
        SCOPED_TRACE(serverEnds ? "the X server ends" : "SIGTERM");
        // A fresh server in each iteration. A missing Xvfb only skips the test when that server is
        // needed, which is after the SIGTERM case has already run.
        PrivateXServer server;
        if (serverEnds && !server.connection())
            GTEST_SKIP() << "no X server could be started (Xvfb)";
        ScratchFolder tmpdir;
        const fs::path take = KilledRecording(tmpdir.path(), 1.5);
        ASSERT_FALSE(take.empty());
        std::map<std::string, std::string> environment { { "QT_QPA_PLATFORM", "offscreen" } };
        // The server case replaces the environment with the server's own. TMPDIR is then added for
        // both cases.
        if (serverEnds)
            environment = server.ChildEnvironment();
        environment["TMPDIR"] = tmpdir.path().string();
        // "hold" leaves the question up until the process is ended from outside.
        FaultChildRun child({ "found-takes", "hold", "" }, environment);
        ASSERT_EQ(child.WaitFor("phase", 30000), "question");
        if (serverEnds)
            server.End();
        else
            child.Signal(SIGTERM);
        // SIGTERM ends with 0, and losing the X server ends with 1. Either way the take is kept
        // and named.
        EXPECT_EQ(child.Finish(30000), serverEnds ? 1 : 0);
        ExpectTheTakeKept(child, take);
    }
}

// With several takes the user picks which to save, which to discard and which to keep.
TEST(FoundTakesTest, SeveralTakesAreListedAndEachIsSavedDiscardedOrKeptOnItsOwn) {
    ScratchFolder tmpdir;
    const fs::path shortTake = KilledRecording(tmpdir.path(), 1.5);
    // Both takes are killed one after the other into the same temporary folder.
    const fs::path longTake = KilledRecording(tmpdir.path(), 4.5);
    ASSERT_FALSE(shortTake.empty());
    ASSERT_FALSE(longTake.empty());
    const std::regex line(
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d, (\\d+) seconds?, \\d+\\.\\d MB");
    // Each listed line must match alone. A line that does not match gives -1, so the size checks
    // below fail instead of reading an empty match.
    const auto lengths = [&](const std::vector<std::string>& lines) {
        std::vector<int> seconds;
        for (const std::string& listed : lines) {
            std::smatch match;
            EXPECT_TRUE(std::regex_match(listed, match, line)) << listed;
            seconds.push_back(match.empty() ? -1 : std::stoi(match[1]));
        }
        return seconds;
    };
    // This first run answers "later" and only collects the listed lines, leaving both takes.
    const std::vector<int> first = [&] {
        FaultChildRun child({ "found-list", "later" },
            { { "QT_QPA_PLATFORM", "offscreen" }, { "TMPDIR", tmpdir.path().string() } });
        EXPECT_EQ(child.Finish(60000), 0);
        return lengths(child.Values("listed"));
    }();
    ASSERT_EQ(first.size(), 2u);
    // The list's order is not assumed: the longer length marks the long take's line.
    const int longLine = first[0] > first[1] ? 0 : 1;
    EXPECT_NEAR(first[size_t(longLine)], 4.5, 1.0);
    EXPECT_NEAR(first[size_t(1 - longLine)], 1.5, 1.0);
    EXPECT_TRUE(fs::exists(shortTake) && fs::exists(longTake));

    ScratchFolder saved;
    {
        FaultChildRun child(
            { "found-list", "save=" + std::to_string(longLine) + "=" + (saved / "long"), "later" },
            { { "QT_QPA_PLATFORM", "offscreen" }, { "TMPDIR", tmpdir.path().string() } });
        EXPECT_EQ(child.Finish(60000), 0);
        // Saving one of several takes shows no message.
        EXPECT_TRUE(child.Values("message").empty());
        // Its save dialog names the take: the start and length of its line.
        const std::vector<std::string> listed = child.Values("listed");
        ASSERT_EQ(listed.size(), 2u);
        const std::string named = listed[size_t(longLine)];
        // The title is the line up to its last ", ", so it has the start time and length but not
        // the size.
        EXPECT_EQ(child.Values("save-title"),
            std::vector<std::string> {
                "Save the recording of " + named.substr(0, named.rfind(", ")) });
    }
    // At least 90 frames, assuming 30 a second, of the 4.5 s kill.
    EXPECT_TRUE(IsFinishedAvi(saved / "long.avi", 3 * 30));
    EXPECT_FALSE(fs::exists(longTake.parent_path()));
    EXPECT_TRUE(fs::exists(shortTake));
    // Only the short take is left to offer, and discarding removes its folder.
    const Start last = StartAndAnswer(tmpdir.path(), "discard");
    EXPECT_EQ(last.messages.size(), 1u);
    EXPECT_FALSE(fs::exists(shortTake.parent_path()));
}

} // namespace
} // namespace camlark::test
