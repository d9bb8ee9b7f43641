// The bare side: v4l2src previewing the emulated camera into a synchronised sink while a thread
// changes its brightness through the node 30 times a second.
#include <chrono>
#include <linux/videodev2.h>
#include <thread>

#include "bench/controls/controls_sides.h"
#include "bench/support/bare_pipeline.h"
#include "bench/support/camera_mode.h"
#include "bench/support/figures.h"
#include "bench/support/frame_point.h"
#include "bench/support/process_usage.h"
#include "bench/support/source_frames.h"
#include "platform/media/v4l2/v4l2_controls.h"

namespace bench {

// Returns 1 without figures if the pipeline will not play or shows fewer than 3 frames within 30
// s; otherwise reports the figures that main.cpp reads by name.
int RunBareControls(const Options& options) {
    const double seconds = options.Number("--seconds", 10);
    StartGStreamer();
    const CameraMode mode { 1280, 720, 30, "bars", "MJPEG" };
    // With sync=true the sink waits on the pipeline clock for each buffer, so it takes frames at
    // display pace, not as fast as they come.
    BarePipeline pipeline(SourceDescription(mode) + " ! tee name=t ! queue ! "
        + PreviewConversion(mode) + " ! fakesink name=display sync=true");
    FramePoint display;
    display.AtRender(pipeline.Element("display"));
    if (!pipeline.Play() || !display.WaitForFrames(3, 30)) {
        pipeline.TakeBusError();
        ReportNote("error", pipeline.error().empty() ? "no frame in 30 s" : pipeline.error());
        return 1;
    }
    // One second to settle, then Reset so that frames painted while starting are not counted.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    display.Reset();
    const long producedStart = SourceFramesSoFar();
    const double start = BootClockSeconds();
    long changes = 0;
    long refused = 0;
    // 10 s at 30 changes a second gives 300.
    const int total = static_cast<int>(seconds * kChangesPerSecond);
    for (int i = 0; i < total; ++i) {
        // Each due time is reckoned from start, so late wake-ups do not add up: change 45 is due
        // at start + 1.5 s, and when already late max(0.0, …) skips the sleep.
        const double due = start + double(i) / kChangesPerSecond;
        std::this_thread::sleep_for(
            std::chrono::duration<double>(std::max(0.0, due - BootClockSeconds())));
        // A non-empty result counts as refused; brightness alternates between the two steps, and
        // changes counts every attempt, refused or not.
        if (!platform::media::SetV4l2Control(
                "/dev/video0", V4L2_CID_BRIGHTNESS, kBrightnessSteps[i % 2])
                 .empty())
            ++refused;
        ++changes;
    }
    // Waits out the rest of the window, since the last change is due at start + (total - 1) / 30,
    // a thirtieth of a second before its end.
    std::this_thread::sleep_for(
        std::chrono::duration<double>(std::max(0.0, start + seconds - BootClockSeconds())));
    const double end = BootClockSeconds();
    const long producedEnd = SourceFramesSoFar();
    // Read before Stop, so that frames from the teardown are not counted.
    const long painted = display.Read().frames;
    pipeline.Stop();
    ReportFigure("seconds", end - start);
    ReportFigure("changes", static_cast<double>(changes));
    ReportFigure("refused", static_cast<double>(refused));
    ReportFigure("frames_produced", static_cast<double>(producedEnd - producedStart));
    ReportFigure("frames_painted", static_cast<double>(painted));
    return 0;
}

} // namespace bench
