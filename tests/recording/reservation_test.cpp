// The take's name, reserved at each Start in a private folder inside $TMPDIR as it is then: a
// folder that cannot be used is told with its path and Linux's reason, and a later Start works
// once the folder is fixed.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "recording/recording_texts.h"
#include "resources/resource.h"
#include "shell/fault_texts.h"
#include "tests/support/avi_probe.h"
#include "tests/support/camlark_test.h"
#include "tests/support/fault_child_run.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using camlark::test::FolderListing;

// Fixture giving each test one 160×120 camera named "Front", and a way to point $TMPDIR at a
// folder of the test's own that teardown undoes.
class ReservationTest : public CamlarkTest {
protected:
    void SetUp() override {
        CamlarkTest::SetUp();
        UseCameras({ Camera("Front", "green", 160, 120) });
    }
    // Puts back the $TMPDIR saved by the first SetTmpdir before the base teardown runs; if $TMPDIR
    // was unset then, saved_ is empty and nothing is put back.
    void TearDown() override {
        if (saved_)
            setenv("TMPDIR", saved_->c_str(), 1);
        CamlarkTest::TearDown();
    }
    void SetTmpdir(const std::string& value) {
        // Only the first call saves the old value, so a test that calls SetTmpdir several times
        // still gets back the value from before the test.
        if (const char* old = std::getenv("TMPDIR"); old && !saved_)
            saved_ = old;
        setenv("TMPDIR", value.c_str(), 1);
    }
    // Records for `ms` and saves the take as `name` in this test's folder.
    void RecordInto(ScriptedUser& user, int ms, const std::string& name) {
        // The save-dialog answer is queued ahead of the Stop command whose dialog it answers.
        user.Command(ID_CAPTURE_START)
            .Wait(ms)
            .AnswerSaveDialog(PathOf(name))
            .Command(ID_CAPTURE_STOP);
    }
    // $TMPDIR as it was before this test first changed it; empty when it was unset or never
    // changed.
    std::optional<std::string> saved_;
};

TEST_F(ReservationTest, EachStartReservesANewNameInsideTheTmpdirOfThatMoment) {
    const fs::path first = folder_ / "first-tmp";
    const fs::path second = folder_ / "second-tmp";
    fs::create_directories(first);
    fs::create_directories(second);
    SetTmpdir(first.string());
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::string> takes;
    std::vector<std::string> madeBeforeStart;
    // Reads the take's path just after a Start, while the reserved name is held; only the first
    // and third Start call it, so two paths are expected.
    auto noteTake = [&] { takes.push_back(dialog.m_captureFile.Path().ToUtf8()); };
    WaitForFrames(user);
    // The listing made before the first Start shows that opening the dialog and previewing create
    // nothing in $TMPDIR; $TMPDIR moves to the second folder only after the first take is saved,
    // so the change counts from the next Start.
    user.Do([&] { madeBeforeStart = FolderListing(first); })
        .Command(ID_CAPTURE_START)
        .Do(noteTake)
        .Wait(800)
        .AnswerSaveDialog(PathOf("first"))
        .Command(ID_CAPTURE_STOP)
        .Do([&] { SetTmpdir(second.string()); });
    // The second take is only recorded and saved; its path is not noted.
    RecordInto(user, 800, "second");
    user.Command(ID_CAPTURE_START).Do(noteTake).Wait(800);
    user.AnswerSaveDialog(PathOf("third")).Command(ID_CAPTURE_STOP).PressEscape();
    // The script plays only inside RunModal, so no name is reserved when the dialog is merely
    // made.
    ASSERT_TRUE(dialog.m_captureFile.Path().IsEmpty());
    RunModal(dialog, user);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_TRUE(madeBeforeStart.empty()) << "nothing is made before the first Start";
    ASSERT_EQ(takes.size(), 2u);
    // The take must be TFR, upper-case hex digits and .tmp, inside a camlark- folder with six
    // letters or digits, directly under the $TMPDIR of its own Start.
    const std::regex inFirst(first.string() + "/camlark-[A-Za-z0-9]{6}/TFR[0-9A-F]+\\.tmp");
    const std::regex inSecond(second.string() + "/camlark-[A-Za-z0-9]{6}/TFR[0-9A-F]+\\.tmp");
    EXPECT_TRUE(std::regex_match(takes[0], inFirst)) << takes[0];
    EXPECT_TRUE(std::regex_match(takes[1], inSecond)) << takes[1];
    for (const char* name : { "first.avi", "second.avi", "third.avi" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsFinishedAvi(folder_ / name, 15));
    }
    // Saved takes leave neither files nor private folders behind.
    EXPECT_TRUE(fs::is_empty(first));
    EXPECT_TRUE(fs::is_empty(second));
}

TEST_F(ReservationTest, WithoutTmpdirTheTakeIsInVarTmpNotInTmp) {
    // An empty value is set rather than the variable being unset, so the /var/tmp path expected
    // below covers an empty $TMPDIR.
    SetTmpdir("");
    ScriptedUser user;
    CCaptureDialog dialog;
    std::string take;
    WaitForFrames(user);
    user.Command(ID_CAPTURE_START).Do([&] { take = dialog.m_captureFile.Path().ToUtf8(); });
    user.Wait(500).AnswerSaveDialog(PathOf("clip")).Command(ID_CAPTURE_STOP).PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(
        std::regex_match(take, std::regex("/var/tmp/camlark-[A-Za-z0-9]{6}/TFR[0-9A-F]+\\.tmp")))
        << take;
    // After the save and the dialog's close, the camlark- folder itself is gone, not just the take
    // inside it.
    EXPECT_FALSE(fs::exists(fs::path(take).parent_path()));
}

// A $TMPDIR that cannot hold a take, and how the user fixes it while Camlark runs.
struct UnusableTmpdir {
    // Names the case in traces and in the folder "tmp <label>" that becomes $TMPDIR.
    const char* label;
    // Passed with the folder's path to TakeFolderFailureText to build the one message expected.
    std::string reason; // Linux's words
    std::function<bool(const fs::path& folder)> spoil; // false: this user cannot make the case
    // Undoes spoil while the dialog is open, so the next Start in the same run can succeed.
    std::function<void(const fs::path& folder)> fix;
};

// Without root, mode 0500 leaves the owner read and search but no write, giving "Permission
// denied"; root is not held back by mode bits, so it mounts a read-only 1 MiB tmpfs over the
// folder instead, giving "Read-only file system". The reason in the cases below is chosen by the
// same geteuid test.
bool MountReadOnly(const fs::path& folder) {
    fs::create_directories(folder);
    if (geteuid() != 0)
        return chmod(folder.c_str(), 0500) == 0;
    return mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=1m") == 0;
}

// Reverses MountReadOnly the way it was made: mode 0700 back, or unmounting, which uncovers the
// empty folder create_directories made beneath the mount.
void MakeWritable(const fs::path& folder) {
    if (geteuid() != 0)
        chmod(folder.c_str(), 0700);
    else
        umount(folder.c_str());
}

TEST_F(ReservationTest, AnUnusableTmpdirIsToldWithItsPathAndReasonAndALaterStartWorks) {
    // "missing" spoils nothing, so the folder simply does not exist; "a file" puts a regular file
    // where the folder should be, and !! turns the stream into false if that write failed.
    const UnusableTmpdir cases[] = {
        { "missing", "No such file or directory", [](const fs::path&) { return true; },
            [](const fs::path& folder) { fs::create_directories(folder); } },
        { "a file", "Not a directory",
            [](const fs::path& folder) { return !!(std::ofstream(folder) << "text"); },
            [](const fs::path& folder) {
                fs::remove(folder);
                fs::create_directories(folder);
            } },
        { "read-only", geteuid() == 0 ? "Read-only file system" : "Permission denied",
            MountReadOnly, MakeWritable },
    };
    for (const UnusableTmpdir& c : cases) {
        SCOPED_TRACE(c.label);
        // The blank in names such as "tmp missing" puts a space into the path the message must
        // quote.
        const fs::path tmpdir = folder_ / (std::string("tmp ") + c.label);
        ASSERT_TRUE(c.spoil(tmpdir));
        SetTmpdir(tmpdir.string());
        ScriptedUser user;
        CCaptureDialog dialog;
        // Menu states are read right after the failing Start: Start still enabled and Stop greyed
        // show that no take began.
        UINT startAfter = 0, stopAfter = 0;
        long paintedAfter = 0;
        WaitForFrames(user);
        user.Command(ID_CAPTURE_START).Do([&] {
            startAfter = MenuState(dialog, ID_CAPTURE_START);
            stopAfter = MenuState(dialog, ID_CAPTURE_STOP);
            // Resetting here makes paintedAfter count only frames painted after the failure; at
            // least 3 are expected.
            platform::testing::ResetRenderStatistics();
        });
        WaitForFrames(user);
        user.Do([&] {
            paintedAfter = platform::testing::GetRenderStatistics().framesPainted;
            // The folder is made usable inside the same dialog, so the Start in RecordInto shows
            // recovery without a restart.
            c.fix(tmpdir);
        });
        RecordInto(user, 1000, "after the fix");
        user.PressEscape();
        RunModal(dialog, user);
        // Exactly one message: the failing Start is told, the Start after the folder was made
        // usable is not.
        EXPECT_EQ(ErrorTexts(user),
            std::vector<std::u16string> { TakeFolderFailureText(
                CString::FromUtf8(tmpdir.string()), CString::FromUtf8(c.reason))
                                              .str() });
        EXPECT_EQ(startAfter, MF_ENABLED);
        EXPECT_EQ(stopAfter, MF_GRAYED);
        EXPECT_GE(paintedAfter, 3) << "the preview ran on";
        EXPECT_TRUE(IsFinishedAvi(folder_ / "after the fix.avi", 20));
        // An empty folder shows the failed Start left nothing behind and the saved take took its
        // camlark- folder away.
        EXPECT_TRUE(fs::is_empty(tmpdir));
        // Every case saves under the same name, so the file is removed before the next case checks
        // its own.
        fs::remove(folder_ / "after the fix.avi");
    }
}

TEST_F(ReservationTest, ATmpdirPastLinuxsLimitIsToldWithItsPath) {
    // 17 folders of 250 characters: past the 4095 bytes a path may have.
    std::string tooLong = folder_.string();
    // Each pass adds 251 characters, slash included: 17 × 251 = 4267 bytes beyond folder_, over
    // 4095 whatever folder_ is.
    for (int i = 0; i < 17; ++i)
        tooLong += "/" + std::string(250, 'd');
    SetTmpdir(tooLong);
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    // Nothing makes the folder usable here; the test checks only that the message quotes the whole
    // path and the reason.
    user.Command(ID_CAPTURE_START).PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(ErrorTexts(user),
        std::vector<std::u16string> {
            TakeFolderFailureText(CString::FromUtf8(tooLong), u"File name too long").str() });
}

TEST_F(ReservationTest, AnyTmpdirThatLinuxTakesHoldsTheTake) {
    struct Case {
        const char* label;
        std::string relative;
    } cases[] = {
        // Past the 255 units a Windows temporary path may have, far from Linux's 4095 bytes.
        { "long",
            std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(200, 'c') },
        { "blanks and quotes", "my \"takes\" & 'clips'" },
        { "accented", "caf\xc3\xa9 cr\xc3\xa8me" },
        { "not UTF-8", "\xff\xfe takes" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The "long" case nests three names of 200 bytes each, about 600 bytes plus folder_ in
        // all.
        const fs::path tmpdir = folder_ / c.relative;
        fs::create_directories(tmpdir);
        SetTmpdir(tmpdir.string());
        ScriptedUser user;
        CCaptureDialog dialog;
        std::string take;
        WaitForFrames(user);
        user.Command(ID_CAPTURE_START).Do([&] { take = dialog.m_captureFile.Path().ToUtf8(); });
        user.Wait(1000).AnswerSaveDialog(PathOf("clip")).Command(ID_CAPTURE_STOP).PressEscape();
        RunModal(dialog, user);
        EXPECT_TRUE(user.messageBoxes().empty());
        // Comparing with tmpdir plus "/" requires the take to be inside tmpdir itself:
        // ".../clips2/x" would not pass for a tmpdir of ".../clips".
        EXPECT_EQ(take.compare(0, tmpdir.string().size() + 1, tmpdir.string() + "/"), 0) << take;
        EXPECT_TRUE(IsFinishedAvi(folder_ / "clip.avi", 20));
        // The take's camlark- folder is gone after saving, even under these names.
        EXPECT_TRUE(fs::is_empty(tmpdir));
        fs::remove(folder_ / "clip.avi");
    }
}

TEST_F(ReservationTest, ATmpdirFullBeforeStartIsToldOnceWithItsPathAndTheMenuAgrees) {
    const fs::path tmpdir = folder_ / "full";
    fs::create_directories(tmpdir);
    // Only root can mount the small tmpfs that is filled below.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    // A 4 MiB tmpfs, so filling it takes few writes.
    ASSERT_EQ(mount("tmpfs", tmpdir.c_str(), "tmpfs", 0, "size=4m"), 0);
    {
        // Writes 4096-byte blocks until one fails for lack of room; the inner scope closes the
        // file before $TMPDIR points at the folder.
        std::ofstream filler(tmpdir / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
            ;
    }
    SetTmpdir(tmpdir.string());
    ScriptedUser user;
    CCaptureDialog dialog;
    UINT startAfter = 0, stopAfter = 0;
    std::vector<std::string> leftAfter;
    long paintedAfter = 0;
    WaitForFrames(user);
    user.Command(ID_CAPTURE_START).Do([&] {
        startAfter = MenuState(dialog, ID_CAPTURE_START);
        stopAfter = MenuState(dialog, ID_CAPTURE_STOP);
        // Listed right after the failed Start: only "filler" is expected, so the failed
        // reservation left no camlark- folder or file behind.
        leftAfter = FolderListing(tmpdir);
        platform::testing::ResetRenderStatistics();
    });
    WaitForFrames(user);
    user.Do([&] {
        paintedAfter = platform::testing::GetRenderStatistics().framesPainted;
        // Removing the filler frees room, so the Start in RecordInto can succeed within the same
        // dialog.
        fs::remove(tmpdir / "filler");
    });
    RecordInto(user, 600, "after the room was made");
    user.PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(ErrorTexts(user),
        std::vector<std::u16string> {
            TakeFolderFailureText(CString::FromUtf8(tmpdir.string()), u"No space left on device")
                .str() });
    EXPECT_EQ(startAfter, MF_ENABLED);
    EXPECT_EQ(stopAfter, MF_GRAYED) << "there is no take to save";
    EXPECT_EQ(leftAfter, std::vector<std::string> { "filler" });
    EXPECT_GE(paintedAfter, 3) << "the preview ran on";
    EXPECT_TRUE(IsFinishedAvi(folder_ / "after the room was made.avi", 10));
    // Unmounting leaves the plain folder again; only the root path reaches this line.
    umount(tmpdir.c_str());
}

// The real program in a process of its own, run with such a $TMPDIR: it records until a file-size
// limit ends the take and saves it, or it tells at Start why it cannot. It makes nothing outside
// the take's folder, the runtime folder it is given and the file the user names.
TEST_F(ReservationTest, TheProgramRunWithSuchATmpdirRecordsOrSaysWhyAndMakesNothingElse) {
    // Each case gives a $TMPDIR under this test's folder and whether the test creates it before
    // the child runs.
    struct Case {
        const char* label;
        std::string relative; // $TMPDIR inside this test's folder
        bool made; // whether the folder is there
    } cases[] = {
        { "long", std::string(200, 'a') + "/" + std::string(200, 'b'), true },
        { "not UTF-8", "\xff\xfe takes", true },
        { "missing", "missing", false },
    };
    // The message expected when a take ends at the file-size limit rather than at Stop.
    std::string full = RecordingStoppedText(HRESULT_FILE_TOO_LARGE).ToUtf8();
    // Only the first newline is replaced, by the two characters backslash and n, to match the
    // child's one-line output.
    full.replace(full.find('\n'), 1, "\\n"); // the child prints a message on one line
    const fs::path runtime = folder_ / "runtime";
    fs::create_directories(runtime);
    // Owner-only access, the mode the XDG base directory rules ask of a runtime folder.
    fs::permissions(runtime, fs::perms::owner_all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path tmpdir = folder_ / c.relative;
        if (c.made)
            fs::create_directories(tmpdir);
        // A created folder ends in the full-file message; the "missing" one is told at Start with
        // its path and "No such file or directory".
        const std::string told = c.made ? full
                                        : TakeFolderFailureText(CString::FromUtf8(tmpdir.string()),
                                            u"No such file or directory")
                                              .ToUtf8();
        const fs::path saved = folder_ / "saved.avi";
        // Listing "/" before and after the child shows it created nothing at the root.
        const std::vector<std::string> rootBefore = FolderListing("/");
        // The child is given 600 × 1024 = 614400 bytes, 16 frames' worth at 38400 bytes each; the
        // offscreen platform lets Qt run without a display.
        FaultChildRun child({ "until-full", std::to_string(600 * 1024), saved.string() },
            { { "TMPDIR", tmpdir.string() }, { "QT_QPA_PLATFORM", "offscreen" },
                { "XDG_RUNTIME_DIR", runtime.string() } });
        // Waits up to 20 s for the child to report its take's path; the "missing" case reports an
        // empty one.
        const std::string take = child.WaitFor("take", 20000);
        // The child exits with 0 in both outcomes, within 60 s.
        EXPECT_EQ(child.Finish(60000), 0);
        EXPECT_EQ(child.Values("message"), std::vector<std::string> { told });
        EXPECT_EQ(FolderListing("/"), rootBefore);
        if (c.made) {
            EXPECT_EQ(take.compare(0, tmpdir.string().size() + 1, tmpdir.string() + "/"), 0)
                << take;
            EXPECT_TRUE(IsFinishedAvi(saved, 5)); // 38400 bytes a frame
            EXPECT_TRUE(fs::is_empty(tmpdir)) << "the saved take is not kept";
        } else {
            // With no folder there is no take, and the menu stays as it was before Start.
            EXPECT_EQ(take, "");
            EXPECT_EQ(child.Values("menu-start"), std::vector<std::string> { "enabled" });
            EXPECT_EQ(child.Values("menu-stop"), std::vector<std::string> { "greyed" });
            // The failed Start does not create the folder, and nothing is saved.
            EXPECT_FALSE(fs::exists(tmpdir));
            EXPECT_FALSE(fs::exists(saved));
        }
        // Removed so the next case's check sees only its own file.
        fs::remove(saved);
    }
}

} // namespace
} // namespace camlark::test
