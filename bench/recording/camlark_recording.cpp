// Camlark recording: Capture › Start while the preview runs, then Capture › Stop with the save
// dialog answered at once. The copy inside Stop is timed with the whole command: the chosen file is
// never opened, a new one is written beside it (or the take moved) and renamed over it. With --h264
// Capture › Formats is kept at H.264 first (in the XDG_CONFIG_HOME the parent gives) and Stop saves
// the take as MP4, the remux timed with the rest of the command.
#include <filesystem>

#include "bench/recording/recording_sides.h"
#include "bench/support/camlark_run.h"
#include "bench/support/figures.h"
#include "bench/support/process_usage.h"
#include "bench/support/sides.h"
#include "bench/support/source_frames.h"
#include "bench/support/x_server.h"
#include "devices/kept_formats.h"
#include "platform/testing/virtual_microphones.h"
#include "recording/h264_save.h"
#include "resources/resource.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using namespace recording_keys;
using platform::testing::GetRenderStatistics;
using platform::testing::RenderStatistics;
using platform::testing::VirtualMicrophone;

// With --ticks it clicks at the start of each second, for a camera whose pattern flashes then.
VirtualMicrophone BenchMicrophone(const Options& options) {
    VirtualMicrophone mic;
    mic.name = "Bench Microphone";
    mic.isDefault = true;
    if (options.Has("--ticks")) {
        mic.wave = "ticks";
        mic.freq = 1000;
    }
    return mic;
}

// Keeps Capture › Formats at H.264 of the quality --quality names (good, high, smallest).
bool KeepH264(const Options& options) {
    KeptFormats formats;
    formats.recording = RecordingKind::H264;
    std::string quality = options.Text("--quality", "good");
    formats.quality = quality == "high" ? H264Quality::High
        : quality == "smallest"         ? H264Quality::Smallest
                                        : H264Quality::Good;
    CString problem;
    if (!KeepFormats(formats, problem)) {
        ReportNote("error", problem.ToUtf8());
        return false;
    }
    return true;
}

// --save-take FILE --save-to FILE.mp4: the save Capture › Stop does of an H.264 take, SaveH264File
// on the window's thread of the running main dialog, timed from its call to its return, on a take
// the parent made (a take as large as --save-megabytes would take an hour to record).
int SaveGivenTake(const Options& options) {
    CameraMode mode = ModeFromOptions(options, {});
    std::string take = options.Text("--save-take", "");
    std::string target = options.Text("--save-to", "");
    StartCamlark({ CameraOf("Bench Camera", mode) });
    double seconds = 0;
    HRESULT saved = E_FAIL;
    CString failure;
    bool ok = RunMainDialog([&](CCaptureDialog& dialog, ScriptedUser& user) {
        WaitForPaints(user, 3);
        user.Do([&] {
            ICaptureGraphBuilder2* builder
                = dialog.m_captureBuilder ? dialog.m_captureBuilder : dialog.m_previewBuilder;
            double start = BootClockSeconds();
            saved = SaveH264File(
                builder, CString::FromUtf8(take), CString::FromUtf8(target), failure);
            seconds = BootClockSeconds() - start;
        });
        user.PressEscape();
    });
    if (saved != S_OK)
        ReportNote("error", "the save failed: " + failure.ToUtf8());
    ReportFigure(kStopSeconds, seconds);
    std::error_code missing;
    uintmax_t bytes = fs::file_size(target, missing);
    ReportFigure(kCopyBytes, missing ? 0 : static_cast<double>(bytes));
    ReportNote(kRecordedFile, target);
    return ok && saved == S_OK ? 0 : 1;
}

} // namespace

int RunCamlarkRecording(const Options& options) {
    if (options.Has("--save-take"))
        return SaveGivenTake(options);
    CameraMode mode = ModeFromOptions(options, {});
    double seconds = options.Number("--seconds", 15);
    fs::path scratch = options.Text("--scratch", fs::temp_directory_path().string());
    bool h264 = options.Has("--h264");
    if (h264 && !KeepH264(options))
        return 1;
    fs::path clip = scratch / (h264 ? "camlark-clip.mp4" : "camlark-clip.avi");
    StartCamlark({ CameraOf("Bench Camera", mode) });
    platform::testing::SetVirtualMicrophones(options.Has("--sound")
            ? std::vector<VirtualMicrophone> { BenchMicrophone(options) }
            : std::vector<VirtualMicrophone> {});

    double start = 0, cpuStart = 0, end = 0, cpuEnd = 0, stopped = 0;
    double xStart = 0, xEnd = 0;
    long producedAtStart = 0;
    long producedAtStop = 0;
    RenderStatistics recorded;
    std::string take;
    bool ok = RunMainDialog([&](CCaptureDialog& dialog, ScriptedUser& user) {
        WaitForPaints(user, 3);
        // The camera's count is read in the same step as each command, right before the command
        // stops the graph: what it produced in between is what the recording holds.
        user.Do([&] {
            platform::testing::ResetRenderStatistics();
            start = BootClockSeconds();
            cpuStart = CpuSeconds();
            xStart = XServerCpuSeconds(options);
            producedAtStart = SourceFramesSoFar();
            dialog.SendMessage(WM_COMMAND, ID_CAPTURE_START);
        });
        user.Wait(static_cast<int>(seconds * 1000));
        user.AnswerSaveDialog(CString::FromUtf8(clip.string()).str());
        user.Do([&] {
            recorded = GetRenderStatistics();
            end = BootClockSeconds();
            cpuEnd = CpuSeconds();
            xEnd = XServerCpuSeconds(options);
            producedAtStop = SourceFramesSoFar();
            dialog.SendMessage(WM_COMMAND, ID_CAPTURE_STOP);
            stopped = BootClockSeconds();
        });
        // Once the graph runs again its recording branch writes the take anew: leave soon.
        user.Do([&] { take = dialog.m_captureFile.Path().ToUtf8(); });
        user.PressEscape();
    });

    ReportFigure(kSeconds, end - start);
    ReportFigure(kCpu, cpuEnd - cpuStart);
    ReportFigure(kXServerCpu, xEnd - xStart);
    ReportFigure(kFramesDelivered, static_cast<double>(producedAtStop - producedAtStart));
    ReportFigure(kFramesPainted, static_cast<double>(recorded.framesPainted));
    ReportFigure(kStopSeconds, stopped - end);
    std::error_code missing;
    uintmax_t bytes = fs::file_size(clip, missing);
    ReportFigure(kCopyBytes, missing ? 0 : static_cast<double>(bytes));
    ReportNote(kRecordedFile, clip.string());
    ReportNote(kTake, take);
    return ok ? 0 : 1;
}

} // namespace bench
