// bench_controls: frames dropped over --seconds (10) of preview while the camera's brightness is
// changed 30 times a second, Camlark through its control set against v4l2src with the changes
// made through the node. Needs the emulated V4L2 camera (the emulator library is preloaded into
// both sides).
//
//   bench_controls [--seconds N]
#include <cstdio>

#include "bench/controls/controls_sides.h"
#include "bench/support/benchmark_main.h"
#include "bench/support/figures.h"
#include "bench/support/sides.h"

namespace bench {
namespace {

void CompareControls(const Options& options) {
    const double seconds = options.Number("--seconds", 10);
    if (std::string(CAMLARK_V4L2_EMULATOR_LIBRARY).empty()) {
        std::printf("bench_controls: the emulated V4L2 cameras are not built\n");
        return;
    }
    ScratchFolder state("bench-v4l2-state");
    const std::vector<std::string> environment = { "LD_PRELOAD=" CAMLARK_V4L2_EMULATOR_LIBRARY,
        "CAMLARK_EMULATED_V4L2=card=Bench UVC Camera,yuyv=640x480@30,mjpeg=1280x720@30,"
        "current=MJPG:1280x720",
        "CAMLARK_EMULATED_V4L2_STATE=" + state.path() };
    std::printf("bench_controls: %.0f s of preview, brightness changed %d times a second\n",
        seconds, kChangesPerSecond);
    SideRuns runs = RunBothSides(options, {}, 60 + seconds * 3, environment);
    const ChildRun& ours = runs.camlark;
    const ChildRun& theirs = runs.bare;
    ComparisonTable table("emulated UVC camera 1280x720 MJPEG at 30 fps, brightness changes");
    table.Compare("seconds", ours.Figure("seconds"), theirs.Figure("seconds"), 1);
    table.Compare("changes made", ours.Figure("changes"), theirs.Figure("changes"), 0);
    table.Both("changes refused", ours.Figure("refused"), theirs.Figure("refused"), 0, "0");
    table.Compare(
        "frames produced", ours.Figure("frames_produced"), theirs.Figure("frames_produced"), 0);
    table.Compare(
        "frames painted", ours.Figure("frames_painted"), theirs.Figure("frames_painted"), 0);
    table.Both("frames dropped", ours.Figure("frames_produced") - ours.Figure("frames_painted"),
        theirs.Figure("frames_produced") - theirs.Figure("frames_painted"), 0, "0");
    PrintComparison(table, runs);
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    return bench::RunBenchmark(
        argc, argv, { bench::RunCamlarkControls, bench::RunBareControls, bench::CompareControls });
}
