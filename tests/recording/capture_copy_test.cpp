// Capture › Stop's copy into the user's file, on a real file system: what is on disk afterwards,
// what the user was told, and what is left of the take when the dialog goes.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/window/file_dialog.h"
#include "recording/recording_texts.h"
#include "resources/resource.h"
#include "tests/support/avi_probe.h"
#include "tests/support/camlark_test.h"
#include "tests/support/temp_folders.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using camlark::test::FolderListing;

// The kind of thing at `path`; none for a name that the file system cannot even look up.
fs::file_type TypeOf(const fs::path& path) {
    // symlink_status does not follow links, so a planted link reports as a link and not as what it
    // points to. The error_code overload keeps a failed lookup from throwing, so a test can
    // compare types before and after a stop without ending early.
    std::error_code unreadable;
    return fs::symlink_status(path, unreadable).type();
}

// Reads the whole file as raw bytes. A missing or unreadable file gives an empty string, because
// the stream fails before the first read.
std::string ContentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the user was told, without the save dialog's question whether to replace a file.
std::vector<std::u16string> Told(const ScriptedUser& user) {
    // Only an exact caption match is dropped. Every other message box is kept in the order it was
    // shown, so a test can compare the whole list with one or more expected texts.
    // ReplaceQuestions below keeps exactly the boxes this drops.
    std::vector<std::u16string> told;
    for (const platform::testing::MessageBoxRecord& box : user.messageBoxes())
        if (box.caption != u"Confirm Save As")
            told.push_back(box.text);
    return told;
}

// Takes go into a temporary folder inside this test's own scratch folder.
class CaptureCopyTest : public CamlarkTest {
protected:
    // The base SetUp runs first, so folder_ is ready before "tmp" is made inside it. The folder
    // must exist before the TmpdirScope is made with its path, so the dialog's takes land under
    // folder_/tmp and the tests can inspect them there.
    void SetUp() override {
        CamlarkTest::SetUp();
        fs::create_directories(folder_ / "tmp");
        tmpdir_.emplace((folder_ / "tmp").c_str());
        UseCameras({ Camera("Front", "red", 160, 120) });
    }
    // Undoes SetUp in reverse order: the scope goes before the base TearDown deals with folder_.
    void TearDown() override {
        tmpdir_.reset();
        CamlarkTest::TearDown();
    }

    // Records for a moment, then stops with the save dialog answered by `path`.
    static void RecordAndStopInto(ScriptedUser& user, const std::u16string& path) {
        // The save-dialog answer is queued before the Stop command, so it is ready when Stop opens
        // the dialog. The wait after Start gives the take some frames before it is copied.
        WaitForFrames(user);
        user.Command(ID_CAPTURE_START).Wait(600).AnswerSaveDialog(path).Command(ID_CAPTURE_STOP);
    }

    // Optional, so it can be made in SetUp only after its folder exists, and reset in TearDown
    // before the base class runs.
    std::optional<camlark::test::TmpdirScope> tmpdir_;
};

// Ends with two spaces because the more specific texts are appended straight after it. Both
// kOpenText and the full-disk message are built that way.
const std::u16string kCopyText
    = u"The system can not copy the valid media data from a capture file.  ";
const std::u16string kOpenText = kCopyText + u"Could not open the source file or destination file.";

// Something at the user's path that cannot take the copy; false when this user cannot make it.
struct UnwritableName {
    const char* label;
    std::string name;
    // Returns false when the plant could not be made, for example without root for a device node.
    // The case is then skipped rather than failed.
    std::function<bool(const fs::path&)> plant; // nothing to plant when empty
    // The one message the user must see, without the replace question.
    std::u16string told;
};

TEST_F(CaptureCopyTest, ANameThatCannotTakeTheCopyIsToldAndTheTakeKeptForAnotherStop) {
    // All three plant something that exists but is not a regular file, and all three expect the
    // same open-failure text.
    const UnwritableName cases[] = {
        { "fifo", "fifo.avi", [](const fs::path& p) { return mkfifo(p.c_str(), 0600) == 0; },
            kOpenText + u" It is not a regular file." },
        { "folder", "folder.avi", [](const fs::path& p) { return fs::create_directory(p); },
            kOpenText + u" It is not a regular file." },
        { "device node", "node.avi",
            [](const fs::path& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0; },
            kOpenText + u" It is not a regular file." },
    };
    for (const UnwritableName& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path target = folder_ / c.name;
        // A case that cannot be planted prints a note and moves on, so the cases that can be
        // planted still run in the same test.
        if (c.plant && !c.plant(target)) {
            std::printf("skipped: making a %s needs root\n", c.label);
            continue;
        }
        // Taken before recording so the check after the failed stop shows that the copy neither
        // replaced nor removed what was planted.
        const fs::file_type planted = TypeOf(target);
        ScriptedUser user;
        CCaptureDialog dialog;
        UINT stopState = 0;
        uintmax_t keptTake = 0;
        std::vector<std::string> before;
        // Runs inside the script, in order with the recording, so the listing is taken just before
        // Start.
        user.Do([&] { before = FolderListing(folder_); });
        RecordAndStopInto(user, CString::FromUtf8(target.string()).str());
        // Runs after the first, failed stop. Stop must still be enabled, and the take must still
        // exist and hold bytes. The folder must be unchanged, so no half-written file is left
        // beside the target, and the planted thing must be the same kind as before.
        user.Do([&] {
            stopState = MenuState(dialog, ID_CAPTURE_STOP);
            keptTake = fs::file_size(TakeOf(dialog));
            EXPECT_EQ(FolderListing(folder_), before);
            EXPECT_EQ(TypeOf(target), planted);
        });
        // A second stop into an ordinary name must succeed with the kept take. Escape then closes
        // the dialog so RunModal returns.
        user.AnswerSaveDialog(PathOf("retried.avi")).Command(ID_CAPTURE_STOP).PressEscape();
        RunModal(dialog, user);
        // Exactly one message: the failed stop's. The successful retry tells nothing.
        EXPECT_EQ(Told(user), std::vector<std::u16string> { c.told });
        EXPECT_EQ(stopState, MF_ENABLED);
        EXPECT_GT(keptTake, 0u);
        EXPECT_GT(HeaderFrameCount(folder_ / "retried.avi"), 3);
        // Once a stop has saved it, the take is removed.
        EXPECT_FALSE(fs::exists(TakeOf(dialog))) << "a saved take is not kept";
        std::error_code unremovable;
        // The error_code keeps a removal that fails from throwing, so the remaining cases still
        // run. The retried file is removed too, so the next case's before-listing matches.
        fs::remove_all(target, unremovable);
        fs::remove(folder_ / "retried.avi");
    }
}

TEST_F(CaptureCopyTest, ANameTooLongForTheFileSystemIsToldAndAskedAgainWithTheTakeKept) {
    // 130 copies of a two-byte character plus ".avi" make a 264-byte name on disk.
    std::string accented;
    for (int i = 0; i < 130; ++i)
        accented += "\xc3\xa9"; // short in UTF-16, 260 bytes on disk
    ScriptedUser user;
    CCaptureDialog dialog;
    RecordAndStopInto(user, CString::FromUtf8((folder_ / (accented + ".avi")).string()).str());
    UINT startState = 0;
    // No second Stop is sent: the dialog asks again for a name by itself after the message, and
    // this answer is queued for that second dialog.
    user.AnswerSaveDialog(PathOf("second.avi")).Wait(300);
    // Start must be enabled again after the take is saved, so the dialog is ready for another
    // recording.
    user.Do([&] { startState = MenuState(dialog, ID_CAPTURE_START); }).PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(Told(user), std::vector<std::u16string> { kPathTooLongText });
    EXPECT_GT(HeaderFrameCount(folder_ / "second.avi"), 3);
    EXPECT_EQ(startState, static_cast<UINT>(MF_ENABLED));
    EXPECT_FALSE(fs::exists(TakeOf(dialog))) << "a saved take is not kept";
}

// With ".avi" the name has 256 bytes, one more than Linux takes: the save dialog tells it and
// asks again, before any copy.
TEST_F(CaptureCopyTest, ANameTooLongOnlyWithTheExtensionIsAskedForAgain) {
    ScriptedUser user;
    CCaptureDialog dialog;
    // 252 bytes plus the ".avi" the dialog adds make 256.
    RecordAndStopInto(user, PathOf(std::string(252, 'n')));
    // Typed without the extension, so the recording lands in second.avi.
    user.AnswerSaveDialog(PathOf("second")).PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(Told(user), std::vector<std::u16string> { kPathTooLongText });
    // Two save dialogs show that the name was refused at the dialog, not by a failed copy.
    EXPECT_EQ(user.saveDialogs().size(), 2u);
    EXPECT_GT(HeaderFrameCount(folder_ / "second.avi"), 3);
    // Nothing under the long name, and no other file, is left beside the saved one. "tmp" is the
    // takes' folder from SetUp.
    EXPECT_EQ(FolderListing(folder_), (std::vector<std::string> { "second.avi", "tmp" }));
}

TEST_F(CaptureCopyTest, APlantedLinkIsFollowedAndOnlyItsTargetReplaced) {
    // clip.avi is a link to a file in another folder.
    fs::create_directory(folder_ / "elsewhere");
    std::ofstream(folder_ / "elsewhere/old.avi") << "the old clip";
    fs::create_symlink(folder_ / "elsewhere/old.avi", folder_ / "clip.avi");
    ScriptedUser user;
    CCaptureDialog dialog;
    RecordAndStopInto(user, PathOf("clip.avi"));
    user.PressEscape();
    RunModal(dialog, user);
    // Saving through the link tells the user nothing.
    EXPECT_TRUE(Told(user).empty());
    // The link itself stays a link. Only the file it points to gets the recording, and no
    // temporary file is left beside that target.
    EXPECT_TRUE(fs::is_symlink(folder_ / "clip.avi"));
    EXPECT_GT(HeaderFrameCount(folder_ / "elsewhere/old.avi"), 3);
    EXPECT_EQ(FolderListing(folder_ / "elsewhere"), std::vector<std::string> { "old.avi" });
}

TEST_F(CaptureCopyTest, ALinkToTheTakeItselfIsToldByItsNameAndTheTakeKept) {
    ScriptedUser user;
    CCaptureDialog dialog;
    const fs::path link = folder_ / "link.avi";
    uintmax_t keptTake = 0;
    WaitForFrames(user);
    // The link is made during recording and points at the take file itself. The first stop, into
    // "link", must be refused and the take kept. keptTake is read after it, and the second stop
    // into "retried" must then save normally.
    user.Command(ID_CAPTURE_START)
        .Wait(600)
        .Do([&] { fs::create_symlink(TakeOf(dialog), link); })
        .AnswerSaveDialog(PathOf("link"))
        .Command(ID_CAPTURE_STOP)
        .Do([&] { keptTake = fs::file_size(TakeOf(dialog)); })
        .AnswerSaveDialog(PathOf("retried"))
        .Command(ID_CAPTURE_STOP)
        .PressEscape();
    RunModal(dialog, user);
    // The message names the path the user chose (the link), not the take it leads to.
    EXPECT_EQ(Told(user),
        std::vector<std::u16string> { kOpenText + u" " + CString::FromUtf8(link.string()).str()
            + u" leads to the recording being saved." });
    EXPECT_GT(keptTake, 0u);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_GT(HeaderFrameCount(folder_ / "retried.avi"), 3);
}

TEST_F(CaptureCopyTest, AFullDiskLeavesTheOldFileWholeAndSaysTheDiskIsFull) {
    const fs::path disk = folder_ / "disk";
    fs::create_directory(disk);
    // A tmpfs of 65536 bytes. Mounting needs root, so the test is skipped without it.
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=65536") != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    std::ofstream(disk / "old.avi") << "the old clip";
    ScriptedUser user;
    CCaptureDialog dialog;
    UINT stopState = 0;
    // The target already exists on the small disk, so the copy must replace it.
    RecordAndStopInto(user, CString::FromUtf8((disk / "old.avi").string()).str());
    user.Do([&] { stopState = MenuState(dialog, ID_CAPTURE_STOP); }).PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(Told(user),
        std::vector<std::u16string> { kCopyText + u"The disk is full. "
            + CString::FromUtf8((disk / "old.avi").string()).str()
            + u": No space left on device." });
    // The old content is untouched, so the copy did not write into the target itself. The listing
    // shows that no partial file is left beside it.
    EXPECT_EQ(ContentOf(disk / "old.avi"), "the old clip");
    EXPECT_EQ(FolderListing(disk), std::vector<std::string> { "old.avi" });
    EXPECT_EQ(stopState, MF_ENABLED);
    // The take is larger than the whole tmpfs, which is what makes the disk fill up.
    EXPECT_GT(fs::file_size(TakeOf(dialog)), 65536u);
    // Reached even when an EXPECT above fails, since EXPECT does not end the test.
    umount(disk.c_str());
}

// The questions the save dialog asked whether to replace a file.
std::vector<std::u16string> ReplaceQuestions(const ScriptedUser& user) {
    // The complement of Told: only the boxes with the replace caption, in the order shown.
    std::vector<std::u16string> asked;
    for (const platform::testing::MessageBoxRecord& box : user.messageBoxes())
        if (box.caption == u"Confirm Save As")
            asked.push_back(box.text);
    return asked;
}

// A name typed without the extension, beside files that are there already.
struct TypedName {
    const char* label;
    std::vector<std::string> planted; // files there before, each holding "old"
    // IDYES or IDNO, given as the answer to the replace question.
    int replaceAnswer;
    std::vector<std::u16string> asked; // the replace questions
    // Relative to the "chosen" folder.
    std::string saved; // the file that holds the recording
};

TEST_F(CaptureCopyTest, TheReplaceQuestionIsAboutTheFileTheSaveWrites) {
    // The user types "chosen/out", and the dialog adds ".avi". If out.avi exists, the question is
    // about out.avi: IDYES saves there, and IDNO leads to the second queued answer, other.avi. A
    // file named just "out" raises no question, because the save writes out.avi.
    const TypedName cases[] = {
        { "out.avi there, replaced", { "out.avi" }, IDYES,
            { u"out.avi already exists.\nDo you want to replace it?" }, "out.avi" },
        { "out.avi there, kept", { "out.avi" }, IDNO,
            { u"out.avi already exists.\nDo you want to replace it?" }, "other.avi" },
        { "only out there", { "out" }, IDNO, {}, "out.avi" },
    };
    for (const TypedName& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh folder per case, so one case's files cannot raise the next case's question.
        fs::remove_all(folder_ / "chosen");
        fs::create_directory(folder_ / "chosen");
        for (const std::string& name : c.planted)
            std::ofstream(folder_ / "chosen" / name) << "old";
        ScriptedUser user;
        CCaptureDialog dialog;
        WaitForFrames(user);
        // Both answers are queued. The second save dialog only opens when the replace question is
        // answered No.
        user.AnswerOverwriteWith(c.replaceAnswer)
            .Command(ID_CAPTURE_START)
            .Wait(600)
            .AnswerSaveDialog(PathOf("chosen/out"))
            .AnswerSaveDialog(PathOf("chosen/other"))
            .Command(ID_CAPTURE_STOP)
            .PressEscape();
        RunModal(dialog, user);
        EXPECT_EQ(ReplaceQuestions(user), c.asked);
        EXPECT_TRUE(Told(user).empty());
        EXPECT_GT(HeaderFrameCount(folder_ / "chosen" / c.saved), 3);
        // Every planted file other than the saved one keeps its "old" content. For the third case
        // this is the bare "out".
        for (const std::string& name : c.planted) {
            if (name != c.saved) {
                EXPECT_EQ(ContentOf(folder_ / "chosen" / name), "old") << name;
            }
        }
    }
}

// What is left in the temporary folder once the dialog has gone.
struct Ending {
    const char* label;
    // Runs the part of the user's session that decides how the take ends, with `target` as the
    // save name.
    std::function<void(ScriptedUser&, const std::u16string& target)> script;
    // Whether the take and its private folder should survive the dialog.
    bool takeKept;
};

TEST_F(CaptureCopyTest, OnlyATakeThatWasNotSavedOutlivesTheDialog) {
    const Ending endings[] = {
        { "never recorded", [](ScriptedUser& user, const std::u16string&) { WaitForFrames(user); },
            false },
        { "saved",
            [](ScriptedUser& user, const std::u16string& target) {
                RecordAndStopInto(user, target);
            },
            false },
        { "cancelled",
            [](ScriptedUser& user, const std::u16string&) {
                WaitForFrames(user);
                user.Command(ID_CAPTURE_START)
                    .Wait(600)
                    .CancelSaveDialog()
                    .Command(ID_CAPTURE_STOP);
            },
            true },
        { "still recording at exit",
            [](ScriptedUser& user, const std::u16string&) {
                WaitForFrames(user);
                user.Command(ID_CAPTURE_START).Wait(600);
            },
            true },
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.label);
        fs::path take;
        // Stderr is captured so the test can check whether the kept take's path is printed to the
        // user.
        testing::internal::CaptureStderr();
        {
            ScriptedUser user;
            CCaptureDialog dialog;
            ending.script(user, PathOf("clip.avi"));
            // Read before Escape, while the dialog still exists. It stays empty when nothing was
            // recorded.
            user.Do([&] { take = TakeOf(dialog); }).PressEscape();
            RunModal(dialog, user);
        }
        const std::string told = testing::internal::GetCapturedStderr();
        if (!ending.takeKept) {
            // A take that is not kept leaves neither its file nor its private folder in the
            // temporary folder.
            EXPECT_TRUE(fs::is_empty(folder_ / "tmp")) << "no file and no private folder left";
        }
        // With no take, nothing at all may be printed.
        if (take.empty()) {
            EXPECT_TRUE(told.empty()) << told;
            continue;
        }
        // The take's file and its private folder must both survive, or both be gone. The path is
        // printed exactly when the take is kept.
        const fs::path privateFolder = take.parent_path();
        EXPECT_EQ(fs::exists(take), ending.takeKept);
        EXPECT_EQ(fs::exists(privateFolder), ending.takeKept);
        EXPECT_EQ(told.find(take.string()) != std::string::npos, ending.takeKept) << told;
        if (ending.takeKept) {
            EXPECT_GT(HeaderFrameCount(take), 3);
        }
        // Clears any kept take and the saved clip, so each ending starts from an empty temporary
        // folder.
        fs::remove_all(privateFolder);
        fs::remove(folder_ / "clip.avi");
    }
}

} // namespace
} // namespace camlark::test
