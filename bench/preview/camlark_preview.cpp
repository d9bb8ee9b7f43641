// Camlark previewing: the main dialog shows the camera; the renderer's own counters tell what was
// painted. With --window-scale the window is resized so that the video area is that part of the
// picture's size.
#include "bench/preview/preview_sides.h"
#include "bench/support/camlark_run.h"
#include "bench/support/capture_stamps.h"
#include "bench/support/figures.h"
#include "bench/support/process_usage.h"
#include "bench/support/sides.h"
#include "bench/support/source_frames.h"
#include "bench/support/x_server.h"

namespace bench {

using platform::testing::GetRenderStatistics;
using platform::testing::RenderStatistics;

namespace {

void ScaleVideoArea(CCaptureDialog& dialog, double scale) {
    RECT outer {};
    RECT client {};
    dialog.GetWindowRect(&outer);
    dialog.GetClientRect(&client);
    const int width = int(client.right * scale);
    const int height = int(client.bottom * scale);
    dialog.SetWindowPos(nullptr, 0, 0, int(outer.right - outer.left - client.right + width),
        int(outer.bottom - outer.top - client.bottom + height), SWP_NOMOVE);
}

} // namespace

int RunCamlarkPreview(const Options& options) {
    CameraMode mode = ModeFromOptions(options, {});
    double seconds = options.Number("--seconds", 10);
    StartCamlark({ CameraOf("Bench Camera", mode) });
    // The frames are counted; reading their pixels would be the seam's work, not the program's.
    // --read-centres: read each one's centre as the tests' figures do (the program did it for
    // every frame before the seam's probe).
    if (!options.Has("--read-centres"))
        platform::testing::CountFramesOnly();
    // --startup: the cameras as the program finds them, with the virtual camera of
    // CAMLARK_VIRTUAL_CAMERAS after the machine's.
    if (UsesEmulatedV4l2Camera() || !PipeWireCameraNode().empty() || options.Has("--startup"))
        platform::testing::ResetCameras();
    if (PipeWireCameraStamped())
        StartReadingCaptureStamps();

    RenderStatistics before;
    RenderStatistics after;
    double cpuStart = 0;
    double cpuEnd = 0;
    double xStart = 0;
    double xEnd = 0;
    double workingStart = 0;
    double workingEnd = 0;
    double producerStart = 0;
    double producerEnd = 0;
    double start = 0;
    double end = 0;
    long producedStart = 0;
    long producedEnd = 0;
    bool ok = RunMainDialog([&](CCaptureDialog& dialog, ScriptedUser& user) {
        WaitForPaints(user, 1);
        // --window-scale F: the user made the video area F of the picture's size.
        if (double scale = options.Number("--window-scale", 1); scale != 1)
            user.Do([&dialog, scale] { ScaleVideoArea(dialog, scale); });
        user.Wait(static_cast<int>(WarmUpSeconds(options) * 1000));
        user.Do([&] {
            before = GetRenderStatistics();
            platform::testing::ResetRenderStatistics();
            start = BootClockSeconds();
            cpuStart = CpuSeconds();
            xStart = XServerCpuSeconds(options);
            workingStart = WorkingProcessesCpuSeconds();
            producerStart = ProducerCpuSeconds();
            producedStart = SourceFramesSoFar();
        });
        user.Wait(static_cast<int>(seconds * 1000));
        user.Do([&] {
            after = GetRenderStatistics();
            end = BootClockSeconds();
            cpuEnd = CpuSeconds();
            xEnd = XServerCpuSeconds(options);
            workingEnd = WorkingProcessesCpuSeconds();
            producerEnd = ProducerCpuSeconds();
            producedEnd = SourceFramesSoFar();
        });
        user.PressEscape();
    });

    ReportFigure("before_frames", static_cast<double>(producedStart));
    ReportFigure("first_paint_seconds", before.firstPaintSeconds);
    ReportFigure("window_seconds", end - start);
    ReportFigure("window_cpu_seconds", cpuEnd - cpuStart);
    ReportFigure("window_x_server_cpu_seconds", xEnd - xStart);
    ReportFigure("window_working_cpu_seconds", workingEnd - workingStart);
    ReportFigure("window_producer_cpu_seconds", producerEnd - producerStart);
    ReportFigure("frames_produced", static_cast<double>(producedEnd - producedStart));
    ReportFigure("frames_arrived", static_cast<double>(after.framesArrived));
    ReportFigure("frames_painted", static_cast<double>(after.framesPainted));
    ReportFigure("frames_replaced", static_cast<double>(after.framesReplaced));
    ReportFigure("latency_mean_ms", after.meanLatencyMs);
    ReportFigure("latency_max_ms", after.maxLatencyMs);
    return ok ? 0 : 1;
}

} // namespace bench
