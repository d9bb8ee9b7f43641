// The bare switch: the running preview pipeline is taken down and the other camera's built and
// set playing, until its first frame is shown.
#include <chrono>
#include <memory>
#include <thread>

#include "bench/support/bare_pipeline.h"
#include "bench/support/durations.h"
#include "bench/support/figures.h"
#include "bench/support/frame_point.h"
#include "bench/support/process_usage.h"
#include "bench/switch/switch_sides.h"

namespace bench {

using namespace switch_keys;

namespace {

// One camera's preview pipeline and the counter at its sink.
struct Preview {
    explicit Preview(const CameraMode& mode)
        : pipeline(SourceDescription(mode) + " ! tee name=t ! queue ! " + PreviewConversion(mode)
            + " ! fakesink name=display sync=true") {
        display.AtRender(pipeline.Element("display"));
    }
    ~Preview() { pipeline.Stop(); }

    BarePipeline pipeline;
    FramePoint display;
};

} // namespace

int RunBareSwitch(const Options& options) {
    int switches = options.Integer("--switches", 10);
    StartGStreamer();
    auto shown = std::make_unique<Preview>(SwitchCamera(options, 0));
    shown->pipeline.Play();
    shown->display.WaitForFrames(3, 30);

    Durations taken;
    long residentFirst = 0;
    long residentLast = 0;
    for (int i = 1; i <= switches; ++i) {
        double confirmed = BootClockSeconds();
        shown.reset();
        shown = std::make_unique<Preview>(SwitchCamera(options, i % 2));
        shown->pipeline.Play();
        if (!shown->display.WaitForFrames(1, 30)) {
            shown->pipeline.TakeBusError();
            ReportNote("error",
                "no frame after switch " + std::to_string(i) + ": " + shown->pipeline.error());
            break;
        }
        taken.Add((shown->display.Read().firstBootSeconds - confirmed) * 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
        residentLast = ResidentKiB();
        if (i == 1)
            residentFirst = residentLast;
    }
    shown.reset();

    ReportSwitchFigures(taken, residentFirst, residentLast);
    return 0;
}

} // namespace bench
