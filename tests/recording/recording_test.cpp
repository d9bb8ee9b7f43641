// Capture › Start and Stop: the recording, its take and the copy to the user's AVI file,
// read back by ffprobe.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "recording/recording_texts.h"
#include "resources/resource.h"
#include "shell/file_extension.h"
#include "tests/support/avi_probe.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using platform::testing::InjectFault;

// The mean colour (0xRRGGBB) of the middle frame's centre, decoded by ffmpeg.
long CentreColour(const fs::path& file) {
    // select=eq(n\,5) keeps only frame 5; the comma is escaped for the filter graph. A 2×2 crop at
    // the centre is scaled to 1×1, which averages it, and the result is written to stdout as 3
    // bytes of rgb24.
    std::string pixel = CommandOutput("ffmpeg -v error -i '" + file.string()
        + "' -vf \"select=eq(n\\,5),crop=2:2:iw/2:ih/2,scale=1:1\" -frames:v 1 -f rawvideo "
          "-pix_fmt rgb24 -");
    // When ffmpeg fails or the file has fewer than six frames, fewer than 3 bytes come back; -1 is
    // returned, and this cannot be a packed colour.
    if (pixel.size() < 3)
        return -1;
    // Going through uint8_t keeps bytes of 0x80 and above positive where char is signed.
    auto byte = [&](int i) {
        return static_cast<long>(static_cast<uint8_t>(pixel[static_cast<size_t>(i)]));
    };
    // Example: the bytes 0x10, 0x20, 0xF0 give 0x1020F0.
    return (byte(0) << 16) | (byte(1) << 8) | byte(2);
}

class RecordingTest : public CamlarkTest {
protected:
    // Records for `ms` while the preview runs, then stops and answers the save dialog with `name`.
    void Record(ScriptedUser& user, int ms, const std::string& name) {
        // The answer is queued before the Stop that shows the save dialog; the scripted steps then
        // run in order under RunModal.
        user.Command(ID_CAPTURE_START)
            .Wait(ms)
            .AnswerSaveDialog(PathOf(name))
            .Command(ID_CAPTURE_STOP);
    }
};

TEST_F(RecordingTest, RecordsTheCamerasOwnFormatIntoAnAviThatFfprobeReads) {
    struct Case {
        const char* format;
        const char* codec;
    } cases[] = { { "YUY2", "rawvideo" }, { "MJPEG", "mjpeg" } };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.format);
        VirtualCamera camera = Camera("Front", "blue", 320, 240);
        camera.format = row.format;
        camera.fps = 15;
        UseCameras({ camera });
        ScriptedUser user;
        CCaptureDialog dialog;
        UINT startWhileRecording = 0;
        UINT stopWhileRecording = 0;
        WaitForFrames(user);
        user.Command(ID_CAPTURE_START)
            .Do([&] {
                // The menu is read right after Start, while the take is still recording.
                startWhileRecording = MenuState(dialog, ID_CAPTURE_START);
                stopWhileRecording = MenuState(dialog, ID_CAPTURE_STOP);
            })
            .Wait(2000)
            .AnswerSaveDialog(PathOf(std::string("clip-") + row.format))
            .Command(ID_CAPTURE_STOP)
            .Do([] { platform::testing::ResetRenderStatistics(); });
        WaitForFrames(user);
        user.Do([&] {
                EXPECT_EQ(MenuState(dialog, ID_CAPTURE_START), MF_ENABLED);
                EXPECT_EQ(MenuState(dialog, ID_CAPTURE_STOP), MF_GRAYED);
            })
            .PressEscape();
        RunModal(dialog, user);
        EXPECT_EQ(startWhileRecording, MF_GRAYED);
        EXPECT_EQ(stopWhileRecording, MF_ENABLED);
        EXPECT_TRUE(user.messageBoxes().empty());
        fs::path clip = folder_ / (std::string("clip-") + row.format + ".avi");
        ProbedVideo video = ProbeVideo(clip);
        EXPECT_EQ(video.codec, row.codec);
        EXPECT_EQ(video.width, 320);
        EXPECT_EQ(video.height, 240);
        // Two seconds at 15 frames a second is about 30 frames; the range allows for start-up and
        // timing drift.
        EXPECT_GE(video.frames, 20); // about 2 s at 15 frames a second
        EXPECT_LE(video.frames, 45);
        // The camera shows blue, so the decoded centre must be near 0x0000FF; on failure the
        // colour is printed in hex.
        EXPECT_TRUE(ColoursNear(CentreColour(clip), 0x0000FF)) << std::hex << CentreColour(clip);
    }
}

TEST_F(RecordingTest, TheChosenNameGetsTheAviExtensionByItsLastFourLetters) {
    struct Case {
        const char16_t* chosen;
        const char16_t* saved;
    } cases[] = { { u"clip", u"clip.avi" }, { u"clip.AVI", u"clip.AVI" },
        { u"clip.avi.mp4", u"clip.avi.mp4.avi" } };
    for (const Case& c : cases)
        EXPECT_EQ(WithExtension(c.chosen, u".avi"), CString(c.saved));
}

TEST_F(RecordingTest, CancellingTheSaveKeepsTheTakeAndPreviewWritesNothingMore) {
    UseCameras({ Camera("Front", "red", 160, 120) });
    ScriptedUser user;
    CCaptureDialog dialog;
    uintmax_t sizeAfterStop = 0;
    uintmax_t sizeLater = 0;
    WaitForFrames(user);
    // Cancelling the save ends the recording but copies nothing, so the take stays at
    // TakeOf(dialog) and the folder stays empty.
    user.Command(ID_CAPTURE_START).Wait(1000).CancelSaveDialog().Command(ID_CAPTURE_STOP);
    user.Do([&] { sizeAfterStop = fs::file_size(TakeOf(dialog)); }).Do([] {
        platform::testing::ResetRenderStatistics();
    });
    WaitForFrames(user, 10);
    user.Do([&] {
            sizeLater = fs::file_size(TakeOf(dialog));
            EXPECT_EQ(MenuState(dialog, ID_CAPTURE_START), MF_ENABLED);
        })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_GT(sizeAfterStop, 0u);
    // An equal size after ten more preview frames shows that the preview does not append to the
    // take.
    EXPECT_EQ(sizeLater, sizeAfterStop);
    EXPECT_GE(ProbeVideo(TakeOf(dialog)).frames, 10);
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(RecordingTest, TwoRecordingsInARowEachHoldOnlyTheirOwnTake) {
    UseCameras({ Camera("Front", "green", 160, 120) });
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    Record(user, 3000, "long");
    WaitForFrames(user);
    Record(user, 1000, "short");
    WaitForFrames(user);
    user.PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.messageBoxes().empty());
    int longFrames = ProbeVideo(folder_ / "long.avi").frames;
    int shortFrames = ProbeVideo(folder_ / "short.avi").frames;
    EXPECT_GE(longFrames, 60);
    EXPECT_GE(shortFrames, 15);
    // The short take must hold clearly fewer frames than the long one, so it cannot contain the
    // first take's frames.
    EXPECT_LT(shortFrames, longFrames - 20);
}

TEST_F(RecordingTest, EveryCopyFailureIsToldAndStopRetriesIt) {
    const std::u16string prefix
        = u"The system can not copy the valid media data from a capture file.  ";
    struct Case {
        HRESULT result;
        std::u16string text;
    } cases[] = {
        { E_POINTER, prefix + u"NULL pointer argument." },
        { E_OUTOFMEMORY, prefix + u"Insufficient memory." },
        { E_INVALIDARG, prefix + u"Could not open the source file or destination file." },
        { S_FALSE, prefix + u"User canceled the operation before it completed." },
        { E_FAIL, prefix },
    };
    UseCameras({ Camera("Front", "red", 160, 120) });
    for (const Case& row : cases) {
        // Each char16_t is narrowed one by one, which works for these ASCII texts.
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
        ScriptedUser user;
        CCaptureDialog dialog;
        long paintedAfterTheFailure = -1;
        UINT stopState = 0;
        WaitForFrames(user);
        user.Do([&] {
            platform::testing::ClearFaults();
            // Faults are cleared first so nothing is left from the previous row. The fault must
            // affect only the first copy, because the retried Stop below expects a saved file.
            InjectFault("ICaptureGraphBuilder2::CopyCaptureFile", row.result, { {}, 1 });
        });
        Record(user, 800, "failed");
        user.Do([] { platform::testing::ResetRenderStatistics(); })
            .Wait(400)
            .Do([&] {
                // At least 3 frames painted within 400 ms of the failure shows the preview resumed
                // after the message; Stop staying enabled shows the take is still waiting to be
                // copied.
                paintedAfterTheFailure = platform::testing::GetRenderStatistics().framesPainted;
                stopState = MenuState(dialog, ID_CAPTURE_STOP);
            })
            .AnswerSaveDialog(PathOf("retried"))
            .Command(ID_CAPTURE_STOP);
        WaitForFrames(user);
        user.PressEscape();
        RunModal(dialog, user);
        EXPECT_EQ(Texts(user), std::vector<std::u16string> { row.text });
        EXPECT_GE(paintedAfterTheFailure, 3); // the picture runs again after the message
        EXPECT_EQ(stopState, MF_ENABLED);
        EXPECT_GT(ProbeVideo(folder_ / "retried.avi").frames, 5);
        // The file is removed so that the next row's retried.avi can only come from its own run.
        fs::remove(folder_ / "retried.avi");
    }
}

TEST_F(RecordingTest, ACopyThatCannotOpenItsTargetSaysSo) {
    UseCameras({ Camera("Front") });
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    Record(user, 500, "no/such/folder/clip");
    // The first copy fails; the second Stop opens the dialog again, which is cancelled, so exactly
    // one message is expected.
    user.CancelSaveDialog().Command(ID_CAPTURE_STOP).PressEscape();
    RunModal(dialog, user);
    // The folder is missing: the file and Linux's reason follow.
    EXPECT_EQ(Texts(user),
        std::vector<std::u16string> { CopyCaptureFileErrorText(
            E_INVALIDARG, PathOf("no/such/folder/clip.avi") + u": No such file or directory.")
                                          .str() });
}

TEST_F(RecordingTest, StartAndStopWithoutAGraphTellThereIsNoPicture) {
    // Creating the filter graph fails, so the dialog has no graph to record from.
    InjectFault("CoCreateInstance", E_FAIL, { u"CLSID_FilterGraph" });
    ScriptedUser user;
    CCaptureDialog dialog;
    // Stop is greyed in the menu; its command still must not reach through a missing graph.
    user.Command(ID_CAPTURE_START)
        .Do([&] { dialog.SendMessage(WM_COMMAND, ID_CAPTURE_STOP); })
        .PressEscape();
    RunModal(dialog, user);
    std::vector<std::u16string> texts = Texts(user);
    // Three texts are expected; the one before Start's is not checked here, and Start and Stop
    // must each give the no-picture text.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], kNoPictureToRecordText);
    EXPECT_EQ(texts[2], kNoPictureToRecordText);
}

TEST_F(RecordingTest, StartFailuresAreToldAndThePreviewRunsAgain) {
    const char16_t* graphText
        = u"The system can not specify a filter graph for the capture graph builder to use.";
    struct Case {
        const char* call;
        std::u16string argument;
        HRESULT result;
        std::u16string text;
    } cases[] = {
        { "IMediaControl::Stop", u"", E_FAIL,
            u"The graph is preparing to run, but some filters have not completed the transition to "
            u"a running state." },
        { "CoCreateInstance", u"CLSID_CaptureGraphBuilder2", E_OUTOFMEMORY,
            u"The system can not create an instance of the specified object class." },
        { "ICaptureGraphBuilder2::SetFiltergraph", u"", E_POINTER,
            std::u16string(graphText) + u"  NULL pointer argument." },
        { "ICaptureGraphBuilder2::SetFiltergraph", u"", E_UNEXPECTED,
            std::u16string(graphText) + u"  Unexpected error." },
        { "ICaptureGraphBuilder2::SetFiltergraph", u"", E_FAIL, graphText },
        { "ICaptureGraphBuilder2::SetOutputFileName", u"", E_FAIL, u"" },
    };
    UseCameras({ Camera("Front") });
    for (const Case& row : cases) {
        SCOPED_TRACE(row.call);
        ScriptedUser user;
        CCaptureDialog dialog;
        UINT startState = 0;
        long paintedAfter = 0;
        WaitForFrames(user);
        // The fault is injected just before Start and cleared just after it, so only Start's calls
        // see it and the preview afterwards runs without it.
        user.Do([&] { InjectFault(row.call, row.result, { row.argument }); })
            .Command(ID_CAPTURE_START)
            .Do([&] {
                platform::testing::ClearFaults();
                startState = MenuState(dialog, ID_CAPTURE_START);
                platform::testing::ResetRenderStatistics();
            });
        WaitForFrames(user);
        user.Do([&] { paintedAfter = platform::testing::GetRenderStatistics().framesPainted; })
            .PressEscape();
        RunModal(dialog, user);
        EXPECT_EQ(Texts(user), std::vector<std::u16string> { row.text });
        EXPECT_EQ(startState, MF_ENABLED);
        // A Start that stopped the graph runs it again; one whose stop failed left it running.
        EXPECT_GE(paintedAfter, 3);
    }
}

TEST_F(RecordingTest, AStopThatFailsIsTold) {
    UseCameras({ Camera("Front") });
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    user.Command(ID_CAPTURE_START)
        .Wait(300)
        .Do([] {
            platform::testing::ClearFaults();
            // Only the Stop that follows Start is made to fail; the retried Stop is cancelled at
            // its save dialog, so the one expected text is the failure.
            InjectFault("IMediaControl::Stop", E_FAIL, { {}, 1 });
        })
        .Command(ID_CAPTURE_STOP)
        .CancelSaveDialog()
        .Command(ID_CAPTURE_STOP)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(Texts(user),
        std::vector<std::u16string> { u"The system can not stop all the filters in the graph." });
}

TEST_F(RecordingTest, APlantedLinkAtTheTemporaryNameIsNotFollowed) {
    UseCameras({ Camera("Front") });
    fs::path victim = folder_ / "victim";
    std::ofstream(victim) << "precious";
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    // The link goes in at the name Start has just reserved, before the writer opens it.
    user.Do([&] {
            // The link is planted when SetOutputFileName is called, which is after Start has
            // reserved the name and before the file writer opens it.
            platform::testing::ObserveCall("ICaptureGraphBuilder2::SetOutputFileName",
                [&] { fs::create_symlink(victim, TakeOf(dialog)); });
        })
        .Command(ID_CAPTURE_START)
        .Do([&] { EXPECT_EQ(MenuState(dialog, ID_CAPTURE_START), MF_ENABLED); })
        .PressEscape();
    RunModal(dialog, user);
    std::ifstream in(victim);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The target of the link still holds its old contents, so the writer did not write through the
    // link.
    EXPECT_EQ(contents, "precious");
    // Start fails at the run that would have opened the file, and says so.
    EXPECT_EQ(user.messageBoxes().size(), 1u);
    // fs::remove deletes the link that is left behind, not its target.
    fs::remove(TakeOf(dialog));
}

TEST_F(RecordingTest, ARecordingWhoseDiskFillsKeepsWhatWasWritten) {
    UseCameras({ Camera("Front", "red", 160, 120) });
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    // A file size limit stands in for a full disk: writes past it fail as on a full disk.
    user.Do([] {
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing
            // the test process.
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit { };
            getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered, to 400 KiB, so it can be raised again without
            // privilege.
            limit.rlim_cur = 400 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
        })
        .Command(ID_CAPTURE_START)
        .Wait(3000)
        .Do([] {
            struct rlimit limit { };
            getrlimit(RLIMIT_FSIZE, &limit);
            // The limit is restored before Stop so that copying the take to partial.avi is not cut
            // short.
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_FSIZE, &limit);
        })
        .AnswerSaveDialog(PathOf("partial"))
        .Command(ID_CAPTURE_STOP)
        .PressEscape();
    RunModal(dialog, user);
    // The saved file cannot be larger than the 400 KiB the take could reach, yet it must still
    // hold at least 5 readable frames.
    EXPECT_LE(fs::file_size(folder_ / "partial.avi"), 400u * 1024);
    EXPECT_GE(ProbeVideo(folder_ / "partial.avi").frames, 5);
    EXPECT_FALSE(fs::exists(TakeOf(dialog))); // saved, so not kept
}

// The switch finishes the take; the menu then offers a new recording and the copy of the take, and
// nothing records on the new camera.
TEST_F(RecordingTest, ASwitchDuringARecordingFinishesTheTakeAndStopCopiesIt) {
    UseCameras({ Camera("First", "red", 160, 120), Camera("Second", "blue", 160, 120) });
    ScriptedUser user;
    CCaptureDialog dialog;
    UINT startState = 0;
    UINT stopState = 0;
    uintmax_t sizeAfterSwitch = 0;
    WaitForFrames(user);
    user.Command(ID_CAPTURE_START)
        .Wait(1000)
        .Command(ID_DEVICE_SELECT)
        .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 1)
        .Click(IDD_SELECT_DEVICE, IDOK)
        .Do([&] {
            startState = MenuState(dialog, ID_CAPTURE_START);
            stopState = MenuState(dialog, ID_CAPTURE_STOP);
            // The take's size is noted right after the switch; it must still be the same 800 ms
            // later, so nothing records on the new camera.
            sizeAfterSwitch = fs::file_size(TakeOf(dialog));
        })
        .Wait(800)
        .Do([&] {
            EXPECT_EQ(fs::file_size(TakeOf(dialog)), sizeAfterSwitch);
            // The take must already be a finished AVI with at least 15 frames before Stop copies
            // it.
            EXPECT_TRUE(IsFinishedAvi(TakeOf(dialog), 15));
        })
        .AnswerSaveDialog(PathOf("switched"))
        .Command(ID_CAPTURE_STOP)
        .Do([] { platform::testing::ResetRenderStatistics(); });
    WaitForFrames(user);
    user.Do([&] { EXPECT_EQ(MenuState(dialog, ID_CAPTURE_START), MF_ENABLED); }).PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(startState, MF_ENABLED);
    EXPECT_EQ(stopState, MF_ENABLED);
    EXPECT_TRUE(user.messageBoxes().empty());
    // The preview now shows the second camera's blue, while the saved clip holds the first
    // camera's red.
    EXPECT_PRED2(ColoursNear, PaintedCentreColour(), 0x0000FF);
    fs::path clip = folder_ / "switched.avi";
    EXPECT_GE(ProbeVideo(clip).frames, 15);
    EXPECT_TRUE(ColoursNear(CentreColour(clip), 0xFF0000));
}

} // namespace
} // namespace camlark::test
