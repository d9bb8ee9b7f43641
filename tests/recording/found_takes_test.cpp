// Takes that earlier runs left unsaved (killed, or kept at a clean exit) are found at the next
// start, repaired and offered: saved whole, discarded, or left for the start after.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "recording/found_takes.h"
#include "tests/platform/system/scratch.h"
#include "tests/support/avi_probe.h"
#include "tests/support/fault_child_run.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using camlark::test::ScratchFolder;
using camlark::test::SmallTmpfs;

constexpr const char* kQuestion = "Camlark found recordings that were not saved.";

// One start of the program in `tmpdir` that answers the question about found takes.
struct Start {
    int exitCode = -1;
    std::string take;
    std::vector<std::string> messages;
    std::vector<std::string> buttons;
};

Start StartAndAnswer(const fs::path& tmpdir, const std::string& answer,
    const std::string& saveTo = "", double recordSeconds = 0) {
    FaultChildRun child({ "found-takes", answer, saveTo, std::to_string(recordSeconds) },
        { { "QT_QPA_PLATFORM", "offscreen" }, { "TMPDIR", tmpdir.string() } });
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
    std::smatch line;
    std::string lines;
    for (int i = 0; i < takes; ++i)
        lines += "\\\\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d, (\\d+) (seconds?), \\d+\\.\\d MB";
    std::regex_match(message, line, std::regex(std::string(kQuestion) + "\\\\n" + lines));
    for (size_t take = 1; take + 1 < line.size(); take += 2) {
        if ((line[take] == "1") != (line[take + 1] == "second"))
            return {};
    }
    return line;
}

std::string ContentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// A recording killed as a power cut ends it, after `seconds` of recording.
fs::path KilledRecording(const fs::path& tmpdir, double seconds) {
    FaultChildRun child(
        { "until-ended" }, { { "QT_QPA_PLATFORM", "offscreen" }, { "TMPDIR", tmpdir.string() } });
    const fs::path take = child.WaitUntilRecording();
    if (take.empty())
        return {};
    // "ready" comes 1.5 s into the recording.
    std::this_thread::sleep_for(std::chrono::milliseconds(int((seconds - 1.5) * 1000)));
    child.Signal(SIGKILL);
    child.Finish(10000);
    return take;
}

TEST(FoundTakesTest, ATakeKilledWhileRecordingIsOfferedOnceAndSavedWithEveryFrame) {
    for (double seconds : { 1.5, 5.0 }) {
        SCOPED_TRACE(std::to_string(seconds) + " s recorded");
        ScratchFolder tmpdir;
        ScratchFolder saved;
        const fs::path take = KilledRecording(tmpdir.path(), seconds);
        ASSERT_FALSE(take.empty());
        ASSERT_TRUE(fs::exists(take));
        ASSERT_EQ(HeaderFrameCount(take), -1) << "the killed take already counts its frames";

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

        const Start next = StartAndAnswer(tmpdir.path(), "later");
        EXPECT_TRUE(next.messages.empty()) << "a saved take is offered again";
    }
}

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
        EXPECT_EQ(text.rfind(std::string(kQuestion) + "\n\n", 0), 0u) << text;
        ASSERT_GE(text.size(), listed.size());
        EXPECT_EQ(text.substr(text.size() - listed.size()), listed) << text;
    }
}

// Stop's copy across file systems (onto a tmpfs of the test's own), killed while it is held at
// its first report: the take's bytes are in the new file, which has not replaced the target yet.
TEST(FoundTakesTest, ATakeKilledDuringStopsCopyIsOfferedWholeAndTheTargetKeepsItsBytes) {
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
        FaultChildRun child({ "end-while-saving", "kill", target.string() },
            { { "QT_QPA_PLATFORM", "offscreen" }, { "TMPDIR", tmpdir.path().string() } });
        const fs::path take = child.WaitFor("take", 20000);
        ASSERT_EQ(child.WaitFor("progress-shown", 30000), "yes");
        child.Signal(SIGKILL);
        child.Finish(10000);
        if (existing)
            EXPECT_TRUE(ContentOf(target) == earlier) << "the partial copy replaced the file";
        else
            EXPECT_FALSE(fs::exists(target));
        ASSERT_TRUE(IsFinishedAvi(take, 20)) << "Stop's graph stop did not finish the take";
        const std::string whole = ContentOf(take);

        const Start start = StartAndAnswer(tmpdir.path(), "save", saved / "found");
        EXPECT_EQ(start.exitCode, 0);
        ASSERT_EQ(start.messages.size(), 1u);
        const std::smatch line = TakeLine(start.messages[0]);
        ASSERT_FALSE(line.empty()) << start.messages[0];
        EXPECT_NEAR(std::stod(line[1]), 1.5, 1.0);
        EXPECT_TRUE(ContentOf(saved / "found.avi") == whole) << "the saved take is not the take";
        EXPECT_FALSE(fs::exists(take.parent_path())) << "the saved take's folder is left";
    }
}

TEST(FoundTakesTest, ATakeKeptAtACleanExitIsOfferedUntilItIsDiscarded) {
    ScratchFolder tmpdir;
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
        EXPECT_EQ(fs::file_size(take), size);
    }
    const Start discarded = StartAndAnswer(tmpdir.path(), "discard");
    EXPECT_EQ(discarded.messages.size(), 1u);
    EXPECT_FALSE(fs::exists(take.parent_path()));
    for (const auto& entry : fs::directory_iterator(tmpdir.path()))
        EXPECT_NE(entry.path().filename().string().rfind("camlark-", 0), 0u) << entry.path();
}

// Save... with a name typed without ".avi": the save dialog asks about the file it writes.
TEST(FoundTakesTest, SavingAsksWhetherToReplaceTheFileTheSaveWrites) {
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
        const std::vector<std::string> asked(start.messages.begin() + 1, start.messages.end());
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(IsFinishedAvi(saved / (std::string(c.typed) + ".avi"), 20));
        if (std::string(c.planted) != std::string(c.typed) + ".avi") {
            EXPECT_EQ(ContentOf(saved / c.planted), "old");
        }
        EXPECT_FALSE(fs::exists(first.take));
    }
}

TEST(FoundTakesTest, ALiveCamlarksTakeIsNeitherOfferedNorTouched) {
    ScratchFolder tmpdir;
    FaultChildRun live({ "until-ended" },
        { { "QT_QPA_PLATFORM", "offscreen" }, { "TMPDIR", tmpdir.path().string() } });
    const fs::path take = live.WaitUntilRecording();
    ASSERT_FALSE(take.empty());

    const Start second = StartAndAnswer(tmpdir.path(), "discard");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.messages.empty());
    EXPECT_TRUE(fs::exists(take));

    live.Signal(SIGTERM);
    ExpectEndedWithTheTakeFinished(live, take);
}

// A display with no server behind it: the takes are named as without any display, before the
// line that says which display could not be opened.
TEST(FoundTakesTest, WithADisplayThatCannotBeOpenedAKilledTakeIsKeptAndNamed) {
    if (fs::exists("/tmp/.X11-unix/X999"))
        GTEST_SKIP() << "an X server runs as :999";
    ScratchFolder tmpdir;
    const fs::path take = KilledRecording(tmpdir.path(), 1.5);
    ASSERT_FALSE(take.empty());
    FaultChildRun child({ "found-takes", "discard", "" },
        { { "QT_QPA_PLATFORM", "" }, { "DISPLAY", ":999" }, { "WAYLAND_DISPLAY", "" },
            { "TMPDIR", tmpdir.path().string() } });
    EXPECT_EQ(child.Finish(30000), 1);
    EXPECT_TRUE(child.Values("take").empty()) << "the main dialog was made";
    ExpectTheTakeKept(child, take);
    const std::string errors = child.ErrorOutput();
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
    ASSERT_EQ(HeaderFrameCount(take), -1);
    FaultChildRun child({ "found-takes", "discard", "" },
        { { "QT_QPA_PLATFORM", "" }, { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" },
            { "TMPDIR", tmpdir.path().string() } });
    EXPECT_EQ(child.Finish(30000), 1);
    EXPECT_TRUE(child.Values("take").empty()) << "the main dialog was made";
    ExpectTheTakeKept(child, take);
    const std::string errors = child.ErrorOutput();
    EXPECT_NE(errors.find("camlark: no window system to show the window on (DISPLAY is not set)\n"),
        std::string::npos)
        << errors;

    const Start start = StartAndAnswer(tmpdir.path(), "discard");
    EXPECT_EQ(start.messages.size(), 1u) << "the kept take is not offered once a window can ask";
    EXPECT_FALSE(fs::exists(take.parent_path()));
}

} // namespace
} // namespace camlark::test
