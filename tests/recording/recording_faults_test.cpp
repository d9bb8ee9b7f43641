// Recordings under faults: a Start that fails, a camera that fails while it runs, a disk that
// fills. The take so far is finished and kept, the user is told once, the menu tells the truth.
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "resources/resource.h"
#include "shell/fault_texts.h"
#include "tests/support/avi_probe.h"
#include "tests/support/camlark_test.h"
#include "tests/support/fault_child_run.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

const std::u16string kKept
    = u"\nThe recording so far is kept: choose Capture \u203A Stop to save it.";

class RecordingFaultsTest : public CamlarkTest { };

TEST_F(RecordingFaultsTest, AFailedStartTakesItsBranchOutAndThePreviewRunsAgain) {
    struct Case {
        const char* name;
        bool plantLink; // a link at the temporary name keeps the file writer from running
        bool refuseBranch; // the capture output does not connect to the multiplexer
        std::u16string text;
    } cases[] = {
        { "a link at the temporary name", true, false,
            u"The system can not run the filter graph. The recording file can not be written (is "
            u"a symbolic link)." },
        { "a branch that does not connect", false, true,
            u"The system can not connect the capture output of the device to the AVI multiplexer. "
            u"The AVI multiplexer can not take the picture the device delivers." },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        UseCameras({ Camera("Front", "green", 160, 120) });
        fs::path victim = folder_ / "victim";
        std::ofstream(victim) << "precious";
        platform::testing::ResetRenderStatistics();
        ScriptedUser user;
        CCaptureDialog dialog;
        ExpectPreviewRuns(user, "before the Start");
        user.Do([&] {
                // The link goes in at the name Start has just reserved, before the writer opens it.
                if (row.plantLink)
                    platform::testing::ObserveCall("ICaptureGraphBuilder2::SetOutputFileName",
                        [&] { fs::create_symlink(victim, TakeOf(dialog)); });
                if (row.refuseBranch)
                    platform::testing::InjectFault(
                        "ICaptureGraphBuilder2::RenderStream", VFW_E_CANNOT_CONNECT);
            })
            .Command(ID_CAPTURE_START)
            .Do([&] {
                platform::testing::ClearFaults();
                EXPECT_EQ(MenuState(dialog, ID_CAPTURE_START), MF_ENABLED);
                EXPECT_EQ(MenuState(dialog, ID_CAPTURE_STOP), MF_GRAYED);
            });
        ExpectPreviewRuns(user, "after the failed Start");
        // Nothing of the failed branch is left to write the take while previewing.
        user.Do([&] {
            fs::remove(TakeOf(dialog));
            platform::testing::ResetRenderStatistics();
        });
        WaitForFrames(user, 10);
        user.Do([&] { EXPECT_FALSE(fs::exists(TakeOf(dialog))); });
        if (row.plantLink) {
            // With the link gone, the next take records alone into the file.
            user.Command(ID_CAPTURE_START)
                .Wait(1500)
                .AnswerSaveDialog(PathOf("after"))
                .Command(ID_CAPTURE_STOP);
        }
        user.PressEscape();
        RunModal(dialog, user);
        EXPECT_EQ(Texts(user), std::vector<std::u16string> { row.text });
        std::ifstream in(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
        if (row.plantLink) {
            EXPECT_TRUE(IsFinishedAvi(folder_ / "after.avi", 20));
        }
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
}

// The file names and modification times of the folder's files.
std::set<std::pair<std::string, fs::file_time_type>> FilesOf(const fs::path& folder) {
    std::set<std::pair<std::string, fs::file_time_type>> files;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder))
            files.emplace(entry.path().filename().string(), entry.last_write_time());
    }
    return files;
}

TEST_F(RecordingFaultsTest, ACameraThatFailsIsToldOnceWithItsNameAndTheTakeIsKept) {
    const std::u16string failed
        = u"The camera \"Side Door\" has stopped working. Could not read from resource.";
    // Interval capture, left running, tells once that its snapshots stopped.
    const std::u16string noShots = u"The snapshot could not be saved: the camera gave no picture.";
    struct Case {
        const char* name;
        bool recording;
        std::vector<std::u16string> texts;
    } cases[] = {
        { "while previewing", false, { failed, noShots } },
        // Stop saves the take and runs nothing on the camera that is gone.
        { "while recording", true, { failed + kKept, noShots } },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        UseCameras({ Camera("Side Door", "blue", 160, 120) });
        ScriptedUser user;
        CCaptureDialog dialog;
        std::set<std::pair<std::string, fs::file_time_type>> shotsAtFailure;
        WaitForFrames(user);
        user.AnswerSaveDialog(PathOf("shots")).Command(ID_INTERVAL_START);
        if (row.recording)
            user.Command(ID_CAPTURE_START).Wait(1500);
        user.Do([] {
                EXPECT_TRUE(
                    platform::testing::FailCamera("Side Door", "Could not read from resource."));
            })
            .WaitUntil([&] { return !user.messageBoxes().empty(); }, 10000)
            .Do([&] {
                shotsAtFailure = FilesOf(folder_ / "shots");
                EXPECT_EQ(MenuState(dialog, ID_CAPTURE_START), MF_ENABLED);
                EXPECT_EQ(
                    MenuState(dialog, ID_CAPTURE_STOP), row.recording ? MF_ENABLED : MF_GRAYED);
            })
            .Wait(1500) // interval ticks come and save nothing
            .Do([&] { EXPECT_EQ(FilesOf(folder_ / "shots"), shotsAtFailure); })
            .Command(ID_INTERVAL_STOP);
        if (row.recording)
            user.AnswerSaveDialog(PathOf("take")).Command(ID_CAPTURE_STOP);
        // The same camera chosen again shows its picture again.
        user.Command(ID_DEVICE_SELECT)
            .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 0)
            .Click(IDD_SELECT_DEVICE, IDOK);
        ExpectPreviewRuns(user, "after choosing the camera again");
        user.PressEscape();
        RunModal(dialog, user);
        EXPECT_EQ(Texts(user), row.texts);
        if (row.recording) {
            EXPECT_TRUE(IsFinishedAvi(folder_ / "take.avi", 20)); // 1.5 s at 30 frames a second
        }
    }
}

// A Start after the camera stopped working says so, and records nothing until the camera is chosen
// again.
TEST_F(RecordingFaultsTest, AStartOnACameraThatStoppedWorkingSaysSoAndRecordsNothing) {
    UseCameras({ Camera("Side Door", "blue", 160, 120) });
    ScriptedUser user;
    CCaptureDialog dialog;
    UINT stopAfterStart = 0;
    WaitForFrames(user);
    user.Do([] { EXPECT_TRUE(platform::testing::FailCamera("Side Door", "Unplugged.")); })
        .WaitUntil([&] { return !user.messageBoxes().empty(); }, 10000)
        .Command(ID_CAPTURE_START)
        .Do([&] { stopAfterStart = MenuState(dialog, ID_CAPTURE_STOP); })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(Texts(user),
        (std::vector<std::u16string> { u"The camera \"Side Door\" has stopped working. Unplugged.",
            u"The camera \"Side Door\" has stopped working." }));
    EXPECT_EQ(stopAfterStart, MF_GRAYED);
}

// A full disk as a file-size limit makes it, or as a small file system does (root only), in a
// process of its own: the take ends while its index fits, the user is told once, the preview runs
// on, and Stop saves the take.
TEST_F(RecordingFaultsTest, AFullDiskEndsTheTakeCleanlyAndStopSavesIt) {
    struct Case {
        const char* name;
        bool smallFileSystem;
        HRESULT why;
    } cases[] = {
        { "file-size limit", false, HRESULT_FILE_TOO_LARGE },
        { "small file system", true, HRESULT_DISK_FULL },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.smallFileSystem && geteuid() != 0) {
            std::cout << "skipped the small file system: mounting it needs root\n";
            continue;
        }
        fs::path temporary = folder_ / "tmp";
        fs::create_directories(temporary);
        if (row.smallFileSystem) {
            ASSERT_EQ(mount("tmpfs", temporary.c_str(), "tmpfs", 0, "size=1m"), 0);
        }
        fs::path saved = folder_ / (std::string(row.name) + ".avi");
        std::string limit = row.smallFileSystem ? "0" : std::to_string(600 * 1024);
        FaultChildRun child({ "until-full", limit, saved.string() },
            { { "TMPDIR", temporary.string() }, { "QT_QPA_PLATFORM", "offscreen" } });
        fs::path take = child.WaitFor("take", 20000);
        EXPECT_EQ(child.Finish(60000), 0);
        std::string told = RecordingStoppedText(row.why, CString::FromUtf8(take.string())).ToUtf8();
        told.replace(told.find('\n'), 1, "\\n"); // the child prints a message on one line
        EXPECT_EQ(child.Values("message"), std::vector<std::string> { told });
        if (row.why == HRESULT_DISK_FULL) {
            const std::string reason
                = "the disk is full. " + take.string() + ": No space left on device.\\n";
            EXPECT_NE(told.find(reason), std::string::npos) << told;
        }
        EXPECT_EQ(child.Values("menu-start"), std::vector<std::string> { "enabled" });
        EXPECT_EQ(child.Values("menu-stop"), std::vector<std::string> { "enabled" });
        EXPECT_FALSE(child.Values("frames-after").empty()); // the preview ran on
        EXPECT_TRUE(IsFinishedAvi(saved, 5)); // 38400 bytes a frame
        EXPECT_FALSE(fs::exists(take)) << "the saved take is not kept";
        if (row.smallFileSystem)
            umount(temporary.c_str());
    }
}

} // namespace
} // namespace camlark::test
