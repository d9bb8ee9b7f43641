// bench_switch: switching back and forth between two 1920x1080 cameras, Camlark through Device ›
// Select Capture Device against taking one bare preview pipeline down and the other up.
//
//   bench_switch [--switches N] [--size WxH]
#include <cstdio>

#include "bench/support/benchmark_main.h"
#include "bench/support/figures.h"
#include "bench/support/sides.h"
#include "bench/switch/switch_sides.h"

namespace bench {

// Both cameras share the mode the options give, 1920x1080 unless --size says otherwise, and differ
// only in their pattern: index 0 is red and any other index is blue.
CameraMode SwitchCamera(const Options& options, int index) {
    CameraMode mode = ModeOfSize(options, "1920x1080");
    mode.pattern = index == 0 ? "red" : "blue";
    return mode;
}

void ReportSwitchFigures(const Durations& taken, long residentFirst, long residentLast) {
    using namespace switch_keys;
    // The figures are filed under the switch_keys names, which CompareSwitches reads back from
    // each child's run.
    ReportFigure(kSwitches, static_cast<double>(taken.count()));
    ReportFigure(kMeanMs, taken.meanMs());
    ReportFigure(kMaxMs, taken.maxMs());
    ReportFigure(kMinMs, taken.minMs());
    ReportFigure(kResidentFirst, static_cast<double>(residentFirst));
    ReportFigure(kResidentLast, static_cast<double>(residentLast));
}

namespace {

using namespace switch_keys;

// --switches switches on each side.
void CompareSwitches(const Options& options) {
    int switches = options.Integer("--switches", 10);
    CameraMode mode = SwitchCamera(options, 0);
    std::printf("bench_switch: %d switches between two cameras\n", switches);
    // Each side gets 120 s plus 35 s per switch before it is killed; 10 switches allow 470 s.
    SideRuns runs = RunBothSides(options, {}, 120 + switches * 35.0);
    const ChildRun& ours = runs.camlark;
    const ChildRun& theirs = runs.bare;
    // The title is built from camera 0's mode. The pattern is replaced by "(red and blue)" because
    // the two cameras differ only in that.
    ComparisonTable table("camera switch, two cameras " + std::to_string(mode.width) + "x"
        + std::to_string(mode.height) + " at " + std::to_string(mode.fps) + " fps, " + mode.format
        + " (red and blue)");
    table.Compare("switches", ours.Figure(kSwitches), theirs.Figure(kSwitches), 0);
    table.Compare("chosen to first painted frame, mean (ms)", ours.Figure(kMeanMs),
        theirs.Figure(kMeanMs), 1);
    table.Compare(
        "chosen to first painted frame, min (ms)", ours.Figure(kMinMs), theirs.Figure(kMinMs), 1);
    table.Compare(
        "chosen to first painted frame, max (ms)", ours.Figure(kMaxMs), theirs.Figure(kMaxMs), 1);
    // The sides report resident memory in KiB, so dividing by 1024 gives MiB.
    table.Compare("resident after the first switch (MiB)", ours.Figure(kResidentFirst) / 1024,
        theirs.Figure(kResidentFirst) / 1024, 1);
    table.Compare("resident after the last switch (MiB)", ours.Figure(kResidentLast) / 1024,
        theirs.Figure(kResidentLast) / 1024, 1);
    // Growth is the last reading minus the first, both taken after the settle pause, so it
    // reflects memory kept across the switches in between.
    table.Both("growth, first to last (MiB)",
        (ours.Figure(kResidentLast) - ours.Figure(kResidentFirst)) / 1024,
        (theirs.Figure(kResidentLast) - theirs.Figure(kResidentFirst)) / 1024, 1, "no growth");
    table.Compare("peak memory, ru_maxrss (MiB)", ours.peakResidentKiB / 1024.0,
        theirs.peakResidentKiB / 1024.0, 1);
    PrintComparison(table, runs);
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    // Passes the Camlark side, the bare side and the parent's comparison to RunBenchmark.
    return bench::RunBenchmark(
        argc, argv, { bench::RunCamlarkSwitch, bench::RunBareSwitch, bench::CompareSwitches });
}
