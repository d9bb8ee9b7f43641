// The bare preview pipeline: the camera, a tee, one conversion to bottom-up BGR and a sink that
// shows each frame at its time; with --x11, what a user would run instead to watch the camera in
// an X window (see ReferenceDisplay).
#include <chrono>
#include <thread>

#include "bench/preview/preview_sides.h"
#include "bench/support/bare_pipeline.h"
#include "bench/support/capture_stamps.h"
#include "bench/support/figures.h"
#include "bench/support/frame_point.h"
#include "bench/support/process_usage.h"
#include "bench/support/sides.h"
#include "bench/support/source_frames.h"
#include "bench/support/x_server.h"

namespace bench {

// Runs the bare pipeline until its first frame, lets it settle for the warm-up, measures --seconds
// of it and reports the figures. Returns 1 when the pipeline will not play or no frame reaches the
// sink within 30 s, and 0 otherwise.
int RunBarePreview(const Options& options) {
    CameraMode mode = ModeFromOptions(options, {});
    double seconds = options.Number("--seconds", 10);
    StartGStreamer();
    if (PipeWireCameraStamped())
        StartReadingCaptureStamps();
    bool x11 = options.Has("--x11");
    std::string fakeDisplay
        = "tee name=t ! queue ! " + PreviewConversion(mode) + " ! fakesink name=display sync=true";
    BarePipeline pipeline(
        SourceDescription(mode) + " ! " + (x11 ? ReferenceDisplay(mode) : fakeDisplay));
    FramePoint display;
    if (x11)
        display.AtReturnFrom(pipeline.Element("display"));
    else
        display.AtRender(pipeline.Element("display"));
    FramePoint source;
    source.AtPad(pipeline.Element("camera"), "src");
    // A failed start and a 30 s wait with no frame end the same way: a bus error, if one was
    // posted, becomes the note, and otherwise the timeout text does.
    if (!pipeline.Play() || !display.WaitForFrames(1, 30)) {
        pipeline.TakeBusError();
        ReportNote("error", pipeline.error().empty() ? "no frame in 30 s" : pipeline.error());
        return 1;
    }
    // Read before the reset, this tally keeps the first frame's boot time for first_paint_seconds;
    // the resets then confine counts and latencies to the measured window.
    FrameTally before = display.Read();
    std::this_thread::sleep_for(std::chrono::duration<double>(WarmUpSeconds(options)));
    // The sink's rendered count before the window, subtracted afterwards so frames_painted under
    // --x11 covers only the window.
    long renderedStart = SinkRenderedFrames(pipeline.Element("display"));
    display.Reset();
    source.Reset();
    double start = BootClockSeconds();
    double cpuStart = CpuSeconds();
    double xStart = XServerCpuSeconds(options);
    double workingStart = WorkingProcessesCpuSeconds();
    double producerStart = ProducerCpuSeconds();
    // Frames the source made before the window, reported as before_frames.
    long producedStart = SourceFramesSoFar();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    FrameTally after = display.Read();
    FrameTally sourced = source.Read();
    long rendered = SinkRenderedFrames(pipeline.Element("display")) - renderedStart;
    double end = BootClockSeconds();
    double cpuEnd = CpuSeconds();
    double xEnd = XServerCpuSeconds(options);
    double workingEnd = WorkingProcessesCpuSeconds();
    double producerEnd = ProducerCpuSeconds();
    long producedEnd = SourceFramesSoFar();
    pipeline.Stop();

    ReportFigure("before_frames", static_cast<double>(producedStart));
    // Both times are on the boot clock: a first frame at 105.3 s after a process start at 104.1 s
    // gives 1.2 s.
    ReportFigure("first_paint_seconds", before.firstBootSeconds - ProcessStartBootSeconds());
    ReportFigure("window_seconds", end - start);
    ReportFigure("window_cpu_seconds", cpuEnd - cpuStart);
    ReportFigure("window_x_server_cpu_seconds", xEnd - xStart);
    ReportFigure("window_working_cpu_seconds", workingEnd - workingStart);
    ReportFigure("window_producer_cpu_seconds", producerEnd - producerStart);
    ReportFigure("frames_produced", static_cast<double>(producedEnd - producedStart));
    ReportFigure("frames_arrived", static_cast<double>(after.frames));
    // ximagesink's own count leaves out the frames it dropped as late; a fakesink renders all.
    ReportFigure("frames_painted", static_cast<double>(x11 ? rendered : after.frames));
    // Reported as zero so that this side gives the same figures as the Camlark side.
    ReportFigure("frames_replaced", 0);
    ReportFigure("latency_mean_ms", after.meanLatencyMs());
    ReportFigure("latency_max_ms", after.latencyMaxMs);
    // Capture to the frame leaving the camera element's src pad: the source's own share of the
    // latency.
    ReportFigure("source_delay_mean_ms", sourced.meanLatencyMs());
    return 0;
}

} // namespace bench
