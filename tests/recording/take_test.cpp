// A take that waits to be saved: Start asks first, Stop stays offered until it is saved, and a
// save that fails lets the picture run again. Takes are judged by ffprobe and ffmpeg.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "recording/recording_texts.h"
#include "resources/resource.h"
#include "tests/support/avi_probe.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

const std::u16string kQuestion = u"Save the recording you have not saved yet?";

// The mean colour (0xRRGGBB) of the third frame's centre, decoded by ffmpeg; -1 when none.
long CentreColour(const fs::path& file) {
    std::string pixel = CommandOutput("ffmpeg -v error -i '" + file.string()
        + "' -vf \"select=eq(n\\,2),crop=2:2:iw/2:ih/2,scale=1:1\" -frames:v 1 -f rawvideo "
          "-pix_fmt rgb24 -");
    if (pixel.size() < 3)
        return -1;
    auto byte = [&](size_t i) { return static_cast<long>(static_cast<uint8_t>(pixel[i])); };
    return (byte(0) << 16) | (byte(1) << 8) | byte(2);
}

// Whether `file` is a finished AVI of at least `leastFrames` frames of the blue camera.
::testing::AssertionResult IsBlueTake(const fs::path& file, int leastFrames) {
    ::testing::AssertionResult finished = IsFinishedAvi(file, leastFrames);
    if (!finished)
        return finished;
    long colour = CentreColour(file);
    if (!ColoursNear(colour, 0x0000FF))
        return ::testing::AssertionFailure() << file << " shows " << std::hex << colour;
    return ::testing::AssertionSuccess();
}

class TakeTest : public CamlarkTest {
protected:
    void SetUp() override {
        CamlarkTest::SetUp();
        UseCameras({ Camera("Front", "blue", 160, 120) });
    }
    // Checks, inside the loop, the menu's Start and Stop.
    static void ExpectMenu(
        ScriptedUser& user, CCaptureDialog& dialog, UINT start, UINT stop, const char* when) {
        user.Do([&dialog, start, stop, when] {
            EXPECT_EQ(MenuState(dialog, ID_CAPTURE_START), start) << when;
            EXPECT_EQ(MenuState(dialog, ID_CAPTURE_STOP), stop) << when;
        });
    }
};

// How the first take came to wait unsaved.
enum class LeftUnsaved { SaveCancelled, SaveFailed, CameraFailed };

TEST_F(TakeTest, AStartWhileATakeIsUnsavedAsksFirstAndDoesWhatTheAnswerSays) {
    struct Case {
        const char* label;
        LeftUnsaved how;
        int answer;
        bool saveCancelled = false; // Save chosen, then its save dialog cancelled
    } cases[] = {
        { "cancelled save, Save", LeftUnsaved::SaveCancelled, IDYES },
        { "cancelled save, Discard", LeftUnsaved::SaveCancelled, IDNO },
        { "cancelled save, Cancel", LeftUnsaved::SaveCancelled, IDCANCEL },
        { "cancelled save, Save cancelled", LeftUnsaved::SaveCancelled, IDYES, true },
        { "failed save, Save", LeftUnsaved::SaveFailed, IDYES },
        { "failed camera, Save", LeftUnsaved::CameraFailed, IDYES },
        { "failed camera, Cancel", LeftUnsaved::CameraFailed, IDCANCEL },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.label);
        platform::testing::ClearFaults();
        ScriptedUser user;
        CCaptureDialog dialog;
        fs::path firstTake;
        uintmax_t firstBytes = 0;
        WaitForFrames(user);
        // The first take: about 1.5 s at 30 frames a second.
        user.Command(ID_CAPTURE_START).Wait(1500);
        switch (row.how) {
        case LeftUnsaved::SaveCancelled:
            user.CancelSaveDialog().Command(ID_CAPTURE_STOP);
            break;
        case LeftUnsaved::SaveFailed:
            user.Do([] {
                    platform::testing::InjectFault(
                        "ICaptureGraphBuilder2::CopyCaptureFile", E_FAIL, { {}, 1 });
                })
                .AnswerSaveDialog(PathOf("lost"))
                .Command(ID_CAPTURE_STOP);
            break;
        case LeftUnsaved::CameraFailed:
            user.Do([] { EXPECT_TRUE(platform::testing::FailCamera("Front", "Unplugged.")); })
                .WaitUntil([&] { return !user.messageBoxes().empty(); }, 10000);
            break;
        }
        user.Do([&] {
            firstTake = TakeOf(dialog);
            firstBytes = fs::file_size(firstTake);
        });
        ExpectMenu(user, dialog, MF_ENABLED, MF_ENABLED, "with the take unsaved");
        // Whether the first take is still there to save after the answer.
        const bool kept = row.answer == IDCANCEL || row.saveCancelled;
        user.AnswerQuestion(row.answer);
        if (row.saveCancelled)
            user.CancelSaveDialog();
        else if (row.answer == IDYES)
            user.AnswerSaveDialog(PathOf("first"));
        user.Command(ID_CAPTURE_START).Do([&] {
            if (kept) {
                EXPECT_EQ(fs::file_size(firstTake), firstBytes) << "the take is left as it was";
                EXPECT_TRUE(IsBlueTake(firstTake, 30));
                EXPECT_EQ(MenuState(dialog, ID_CAPTURE_START), MF_ENABLED);
                EXPECT_EQ(MenuState(dialog, ID_CAPTURE_STOP), MF_ENABLED);
            } else {
                EXPECT_FALSE(fs::exists(firstTake)) << "a saved or discarded take is not kept";
            }
        });
        const bool cameraFine = row.how != LeftUnsaved::CameraFailed;
        if (!kept && cameraFine) {
            // The new take records on its own file.
            user.Wait(500).AnswerSaveDialog(PathOf("second")).Command(ID_CAPTURE_STOP);
        } else if (kept) {
            // Stop still saves the whole first take.
            user.AnswerSaveDialog(PathOf("first")).Command(ID_CAPTURE_STOP);
        }
        user.PressEscape();
        RunModal(dialog, user);

        const std::vector<std::u16string> texts = Texts(user);
        int questions = 0;
        for (const MessageBoxRecord& box : user.messageBoxes()) {
            if (box.text != kQuestion)
                continue;
            ++questions;
            EXPECT_EQ(
                box.buttons, (std::vector<std::u16string> { u"Save", u"Discard", u"Cancel" }));
            EXPECT_EQ(box.caption, u"Camlark");
            EXPECT_EQ(box.owner, box.mainWindow);
        }
        EXPECT_EQ(questions, 1);
        if (row.how == LeftUnsaved::CameraFailed && row.answer == IDYES) {
            // The take is saved; the camera's failure was told once, and neither the save nor the
            // Start that asked for it runs the graph on that camera again or tells more.
            ASSERT_GE(texts.size(), 2u);
            EXPECT_EQ(texts[1], kQuestion);
            EXPECT_EQ(texts.size(), 2u);
        }
        if (row.answer == IDNO) {
            EXPECT_FALSE(fs::exists(folder_ / "first.avi"));
        } else {
            EXPECT_TRUE(IsBlueTake(folder_ / "first.avi", 30));
        }
        if (!kept && cameraFine) {
            ProbedVideo second = ProbeVideo(folder_ / "second.avi");
            EXPECT_GE(second.frames, 5);
            EXPECT_LT(second.frames, 30) << "the second take holds only its own frames";
            EXPECT_TRUE(IsBlueTake(folder_ / "second.avi", 5));
        }
        EXPECT_FALSE(fs::exists(firstTake));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
}

TEST_F(TakeTest, StopStaysOfferedWhileTheTakeIsUnsavedAndIsGreyedOnceItIsSaved) {
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    ExpectMenu(user, dialog, MF_ENABLED, MF_GRAYED, "before any take");
    user.Command(ID_CAPTURE_START).Wait(1000).CancelSaveDialog().Command(ID_CAPTURE_STOP);
    ExpectMenu(user, dialog, MF_ENABLED, MF_ENABLED, "after the cancelled save");
    ExpectPreviewRuns(user, "after the cancelled save");
    // A second cancel still keeps it.
    user.CancelSaveDialog().Command(ID_CAPTURE_STOP);
    ExpectMenu(user, dialog, MF_ENABLED, MF_ENABLED, "after a second cancel");
    user.AnswerSaveDialog(PathOf("clip")).Command(ID_CAPTURE_STOP);
    ExpectMenu(user, dialog, MF_ENABLED, MF_GRAYED, "after the save");
    user.PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_TRUE(IsBlueTake(folder_ / "clip.avi", 20));
}

// The camera is gone when its take is saved: the graph cannot run again, and the menu still says
// that there is nothing left to save.
TEST_F(TakeTest, ATakeSavedAfterTheCameraFailedGreysStop) {
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    user.Command(ID_CAPTURE_START)
        .Wait(1000)
        .Do([] { EXPECT_TRUE(platform::testing::FailCamera("Front", "Unplugged.")); })
        .WaitUntil([&] { return !user.messageBoxes().empty(); }, 10000);
    ExpectMenu(user, dialog, MF_ENABLED, MF_ENABLED, "after the camera failed");
    user.AnswerSaveDialog(PathOf("clip")).Command(ID_CAPTURE_STOP);
    ExpectMenu(user, dialog, MF_ENABLED, MF_GRAYED, "after the save");
    user.PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(IsBlueTake(folder_ / "clip.avi", 20));
}

// Somewhere the copy cannot go, made at `place`, and the reason told for the file `clip.avi`
// there; `spoil` is false when this user cannot make it.
struct UnwritablePlace {
    const char* label;
    std::function<bool(const fs::path& place)> spoil;
    std::function<void(const fs::path& place)> undo;
    std::function<std::u16string(const std::u16string& clip)> reason;
};

bool MountAt(const fs::path& place, unsigned long flags, const char* options) {
    fs::create_directories(place);
    return geteuid() == 0 && mount("tmpfs", place.c_str(), "tmpfs", flags, options) == 0;
}

TEST_F(TakeTest, AFailedSaveLetsThePictureRunAgainAndKeepsTheTakeOffered) {
    const std::u16string copyText
        = u"The system can not copy the valid media data from a capture file.  ";
    const std::u16string openText = u"Could not open the source file or destination file. ";
    const UnwritablePlace cases[] = {
        { "read-only folder",
            [](const fs::path& place) {
                if (geteuid() == 0)
                    return MountAt(place, MS_RDONLY, "size=1m");
                fs::create_directories(place);
                return chmod(place.c_str(), 0500) == 0;
            },
            [](const fs::path& place) {
                umount(place.c_str());
                chmod(place.c_str(), 0700);
            },
            [&](const std::u16string& clip) {
                return openText + u"Writing there is not allowed. " + clip
                    + (geteuid() == 0 ? u": Read-only file system." : u": Permission denied.");
            } },
        { "full disk", [](const fs::path& place) { return MountAt(place, 0, "size=65536"); },
            [](const fs::path& place) { umount(place.c_str()); },
            [](const std::u16string& clip) {
                return u"The disk is full. " + clip + u": No space left on device.";
            } },
        // A reason of no kind of its own is told in Linux's words.
        { "a file where the folder should be",
            [](const fs::path& place) { return !!(std::ofstream(place) << "text"); },
            [](const fs::path&) {},
            [&](const std::u16string& clip) { return openText + clip + u": Not a directory."; } },
    };
    for (const UnwritablePlace& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path place = folder_ / "place";
        if (!c.spoil(place)) {
            std::printf("skipped the %s: making it needs root\n", c.label);
            continue;
        }
        ScriptedUser user;
        CCaptureDialog dialog;
        fs::path take;
        WaitForFrames(user);
        user.Command(ID_CAPTURE_START)
            .Wait(1500)
            .AnswerSaveDialog(CString::FromUtf8((place / "clip").string()).str())
            .Command(ID_CAPTURE_STOP)
            .Do([&] { take = TakeOf(dialog); });
        ExpectPreviewRuns(user, "after the failed save");
        ExpectMenu(user, dialog, MF_ENABLED, MF_ENABLED, "after the failed save");
        user.AnswerSaveDialog(PathOf("retried")).Command(ID_CAPTURE_STOP);
        ExpectMenu(user, dialog, MF_ENABLED, MF_GRAYED, "after the retried save");
        user.PressEscape();
        RunModal(dialog, user);
        const std::u16string clip = CString::FromUtf8((place / "clip.avi").string()).str();
        EXPECT_EQ(ErrorTexts(user), std::vector<std::u16string> { copyText + c.reason(clip) });
        EXPECT_TRUE(IsBlueTake(folder_ / "retried.avi", 30));
        EXPECT_FALSE(fs::exists(take)) << "the saved take is not kept";
        c.undo(place);
        fs::remove_all(place);
        fs::remove(folder_ / "retried.avi");
    }
}

} // namespace
} // namespace camlark::test
