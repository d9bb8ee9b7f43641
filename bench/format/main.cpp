// bench_format: the time from OK in Device › Format to the first frame in the new mode, against
// the time of a device switch between cameras of the same two modes, and both against the bare
// pipeline built again in the other mode.
//
//   bench_format [--switches N] [--format YUY2|MJPEG]
#include <cstdio>

#include "bench/format/format_sides.h"
#include "bench/support/benchmark_main.h"
#include "bench/support/figures.h"
#include "bench/support/sides.h"

namespace bench {

// Index 0 gives 1920x1080 with the red pattern, any other index 1280x720 with blue, so each mode
// shows a different picture.
CameraMode FormatMode(const Options& options, int index) {
    CameraMode mode = ModeOfSize(options, index == 0 ? "1920x1080" : "1280x720");
    mode.pattern = index == 0 ? "red" : "blue";
    return mode;
}

// With prefix "format" the keys are format_switches, format_mean_ms, format_median_ms and
// format_max_ms; CompareFormats reads these names back, so the two must stay in step.
void ReportDurations(const char* prefix, const Durations& taken) {
    const std::string key = prefix;
    ReportFigure(key + "_switches", static_cast<double>(taken.count()));
    ReportFigure(key + "_mean_ms", taken.meanMs());
    ReportFigure(key + "_median_ms", taken.medianMs());
    ReportFigure(key + "_max_ms", taken.maxMs());
}

namespace {

void CompareFormats(const Options& options) {
    const int switches = options.Integer("--switches", 10);
    std::printf("bench_format: %d mode changes and %d camera switches\n", switches, switches);
    // The run limit grows with the switch count: 10 switches give 120 + 700 = 820.
    SideRuns runs = RunBothSides(options, {}, 120 + switches * 70.0);
    const ChildRun& ours = runs.camlark;
    const ChildRun& theirs = runs.bare;
    const CameraMode mode = FormatMode(options, 0);
    ComparisonTable table("mode change 1920x1080 <-> 1280x720 at " + std::to_string(mode.fps)
        + " fps, " + mode.format);
    // The same four rows are written for Format OK and for the device switch, each key built from
    // the prefix both sides reported under.
    for (const char* side : { format_keys::kFormat, format_keys::kDevice }) {
        const std::string key = side;
        const std::string what = key == format_keys::kFormat ? "Format OK" : "device switch";
        table.Compare(what + ": switches", ours.Figure(key + "_switches"),
            theirs.Figure(key + "_switches"), 0);
        table.Compare(what + " to first frame in the new mode, mean (ms)",
            ours.Figure(key + "_mean_ms"), theirs.Figure(key + "_mean_ms"), 1);
        table.Compare(what + " to first frame in the new mode, median (ms)",
            ours.Figure(key + "_median_ms"), theirs.Figure(key + "_median_ms"), 1);
        table.Compare(what + " to first frame in the new mode, max (ms)",
            ours.Figure(key + "_max_ms"), theirs.Figure(key + "_max_ms"), 1);
    }
    // Mean Format time over mean device time on each side: 150 ms against 200 ms gives 0.75,
    // within the goal; the bare side times the same rebuild for both, so its ratio reflects spread
    // between runs.
    table.Both("Format OK against device switch, mean (ratio)",
        ours.Figure("format_mean_ms") / ours.Figure("device_mean_ms"),
        theirs.Figure("format_mean_ms") / theirs.Figure("device_mean_ms"), 2, "goal: not above 1");
    PrintComparison(table, runs);
}

} // namespace
} // namespace bench

// The three functions are passed as the Camlark side, the bare side and the comparison, the same
// order main.cpp uses for the controls benchmark.
int main(int argc, char** argv) {
    return bench::RunBenchmark(
        argc, argv, { bench::RunCamlarkFormat, bench::RunBareFormat, bench::CompareFormats });
}
