// Camlark recording: Capture › Start while the preview runs, Capture › Stop with the save dialog
// answered at once, then one more CopyCaptureFile of the same capture file, timed alone.
#include <filesystem>

#include "bench/recording/recording_sides.h"
#include "bench/support/camlark_run.h"
#include "bench/support/figures.h"
#include "bench/support/process_usage.h"
#include "bench/support/sides.h"
#include "bench/support/source_frames.h"
#include "resources/resource.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using namespace recording_keys;
using platform::testing::GetRenderStatistics;
using platform::testing::RenderStatistics;

struct CopyTiming {
    double seconds = 0;
    double cpu = 0;
    double bytes = 0;
    HRESULT result = E_FAIL;
};

// Copies the dialog's capture file to `target` through the preview's graph builder, as
// Capture › Stop does, and times it.
CopyTiming TimeCopy(CCaptureDialog& dialog, const fs::path& target) {
    CopyTiming timing;
    if (!dialog.m_previewBuilder)
        return timing;
    std::u16string source = dialog.m_captureFile.str();
    std::u16string destination = CString::FromUtf8(target.string()).str();
    std::error_code missing;
    timing.bytes = static_cast<double>(fs::file_size(dialog.m_captureFile.ToUtf8(), missing));
    double start = BootClockSeconds();
    double cpu = CpuSeconds();
    timing.result = dialog.m_previewBuilder->CopyCaptureFile(
        source.data(), destination.data(), FALSE, nullptr);
    timing.seconds = BootClockSeconds() - start;
    timing.cpu = CpuSeconds() - cpu;
    return timing;
}

} // namespace

int RunCamlarkRecording(const Options& options) {
    CameraMode mode = ModeFromOptions(options, {});
    double seconds = options.Number("--seconds", 15);
    fs::path scratch = options.Text("--scratch", fs::temp_directory_path().string());
    fs::path clip = scratch / "camlark-clip.avi";
    fs::path directCopy = scratch / "camlark-direct-copy.avi";
    StartCamlark({ CameraOf("Bench Camera", mode) });

    double start = 0, cpuStart = 0, end = 0, cpuEnd = 0, stopped = 0;
    long producedAtStart = 0;
    long producedAtStop = 0;
    RenderStatistics recorded;
    CopyTiming copy;
    std::string captureFile;
    bool ok = RunMainDialog([&](CCaptureDialog& dialog, ScriptedUser& user) {
        WaitForPaints(user, 3);
        // The camera's count is read in the same step as each command, right before the command
        // stops the graph: what it produced in between is what the recording holds.
        user.Do([&] {
            platform::testing::ResetRenderStatistics();
            start = BootClockSeconds();
            cpuStart = CpuSeconds();
            producedAtStart = SourceFramesSoFar();
            dialog.SendMessage(WM_COMMAND, ID_CAPTURE_START);
        });
        user.Wait(static_cast<int>(seconds * 1000));
        user.AnswerSaveDialog(CString::FromUtf8(clip.string()).str());
        user.Do([&] {
            recorded = GetRenderStatistics();
            end = BootClockSeconds();
            cpuEnd = CpuSeconds();
            producedAtStop = SourceFramesSoFar();
            dialog.SendMessage(WM_COMMAND, ID_CAPTURE_STOP);
            stopped = BootClockSeconds();
        });
        user.Do([&] {
            captureFile = dialog.m_captureFile.ToUtf8();
            copy = TimeCopy(dialog, directCopy);
            fs::remove(directCopy);
        });
        user.PressEscape();
    });

    ReportFigure(kSeconds, end - start);
    ReportFigure(kCpu, cpuEnd - cpuStart);
    ReportFigure(kFramesDelivered, static_cast<double>(producedAtStop - producedAtStart));
    ReportFigure(kFramesPainted, static_cast<double>(recorded.framesPainted));
    ReportFigure(kStopSeconds, stopped - end);
    ReportFigure(kCopySeconds, copy.seconds);
    ReportFigure(kCopyCpu, copy.cpu);
    ReportFigure(kCopyBytes, copy.bytes);
    ReportFigure(kCopyResult, copy.result);
    ReportNote(kRecordedFile, clip.string());
    ReportNote(kCaptureFile, captureFile);
    return ok ? 0 : 1;
}

} // namespace bench
