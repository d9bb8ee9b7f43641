// The bare side: the running preview pipeline is taken down and built again with the camera in
// the other mode, until its first frame is shown; the same for the device switch, which for a bare
// pipeline is the same work.
#include <memory>

#include "bench/format/format_sides.h"
#include "bench/support/bare_pipeline.h"
#include "bench/support/figures.h"
#include "bench/support/frame_point.h"
#include "bench/support/process_usage.h"

namespace bench {
namespace {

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

Durations TimeRebuilds(const Options& options, int switches) {
    auto shown = std::make_unique<Preview>(FormatMode(options, 0));
    shown->pipeline.Play();
    shown->display.WaitForFrames(3, 30);
    Durations taken;
    for (int i = 1; i <= switches; ++i) {
        const double confirmed = BootClockSeconds();
        shown.reset();
        shown = std::make_unique<Preview>(FormatMode(options, i % 2));
        shown->pipeline.Play();
        if (!shown->display.WaitForFrames(1, 30)) {
            shown->pipeline.TakeBusError();
            ReportNote("error",
                "no frame after switch " + std::to_string(i) + ": " + shown->pipeline.error());
            break;
        }
        taken.Add((shown->display.Read().firstBootSeconds - confirmed) * 1000);
    }
    return taken;
}

} // namespace

int RunBareFormat(const Options& options) {
    const int switches = options.Integer("--switches", 10);
    StartGStreamer();
    ReportDurations(format_keys::kFormat, TimeRebuilds(options, switches));
    ReportDurations(format_keys::kDevice, TimeRebuilds(options, switches));
    return 0;
}

} // namespace bench
