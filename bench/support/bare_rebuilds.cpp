/*
 * Times how long one preview pipeline takes to be torn down and another started until it shows a
 * frame. Each Preview pairs a test-source pipeline, whose fakesink is named "display", with a
 * FramePoint counter attached there. A preview is stopped when it is destroyed.
 */
#include "bench/support/bare_rebuilds.h"

#include <memory>
#include <string>

#include "bench/support/bare_pipeline.h"
#include "bench/support/figures.h"
#include "bench/support/frame_point.h"
#include "bench/support/process_usage.h"

namespace bench {
namespace {

// One camera's preview pipeline and the counter at its sink.
struct Preview {
    explicit Preview(const CameraMode& mode)
        : pipeline(SourceDescription(mode) + " ! tee name=t ! queue ! " + PreviewConversion(mode)
            + " ! fakesink name=display sync=true") {
        display.AtRender(pipeline.Element("display"));
    }
    // Stops the pipeline before its members are destroyed.
    ~Preview() { pipeline.Stop(); }

    BarePipeline pipeline;
    FramePoint display;
};

} // namespace

Durations TimeBareRebuilds(const std::function<CameraMode(int)>& modeOf, int switches,
    const std::function<void(int)>& afterSwitch) {
    auto shown = std::make_unique<Preview>(modeOf(0));
    shown->pipeline.Play();
    shown->display.WaitForFrames(3, 30);
    Durations taken;
    for (int i = 1; i <= switches; ++i) {
        // Taken before the old preview is reset, so the teardown counts in the switch time.
        const double confirmed = BootClockSeconds();
        shown.reset();
        // Alternates the modes: switch 1 builds modeOf(1), switch 2 builds modeOf(0), and so on.
        shown = std::make_unique<Preview>(modeOf(i % 2));
        shown->pipeline.Play();
        if (!shown->display.WaitForFrames(1, 30)) {
            // Pulls the bus error into error() so that the note can say why no frame came; the
            // loop stops there and returns the times so far.
            shown->pipeline.TakeBusError();
            ReportNote("error",
                "no frame after switch " + std::to_string(i) + ": " + shown->pipeline.error());
            break;
        }
        // The first frame's boot-clock time less the start of the switch, in milliseconds.
        taken.Add((shown->display.Read().firstBootSeconds - confirmed) * 1000);
        if (afterSwitch)
            afterSwitch(i);
    }
    return taken;
}

} // namespace bench
