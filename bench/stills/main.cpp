// bench_stills: Capture › Snapshot latency at 1920x1080 and interval capture at the shortest
// period, Camlark against writing the same bytes from the bare pipeline's newest frame.
//
//   bench_stills [--ticks N] [--snapshots N] [--baseline-seconds S] [--size WxH] [--x11]
//                [--bare-durable] [--pictures]
//
// With --pictures it times Camlark's snapshots as BMP, PNG and JPEG (Capture › Formats) instead,
// the PNG's and the JPEG's against the BMP's.
// With --x11 both sides run on a private Xvfb and the bare side also shows the camera through
// videoconvert ! ximagesink; the X server's CPU is added to each side's. With --bare-durable the
// bare side writes each file as durably as Camlark does: beside the name, flushed to the disk,
// renamed over the name, and the folder flushed.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/stills/stills_sides.h"
#include "bench/support/benchmark_main.h"
#include "bench/support/sides.h"
#include "bench/support/x_server.h"

namespace bench {
namespace {

using namespace stills_keys;

struct IntervalFigures {
    double filesPerSecond;
    double ticksPerSecond;
    double cpuPerFileMs; // all the CPU of the interval window, per file
    double addedCpuPerFileMs; // beyond what the preview alone takes in as long
};

IntervalFigures IntervalOf(const ChildRun& run) {
    double seconds = run.Figure(kIntervalSeconds);
    double files = run.Figure(kFilesWritten);
    double cpu = run.Figure(kIntervalCpu);
    double previewRate = run.Figure(kBaselineCpu) / run.Figure(kBaselineSeconds);
    IntervalFigures figures {};
    figures.filesPerSecond = files / seconds;
    figures.ticksPerSecond = run.Figure(kTicks) / seconds;
    figures.cpuPerFileMs = files > 0 ? cpu * 1000 / files : NAN;
    figures.addedCpuPerFileMs = files > 0 ? (cpu - previewRate * seconds) * 1000 / files : NAN;
    return figures;
}

// The rows of X11 mode: the X server's CPU over the interval window added to each side's.
void AddXServerRows(ComparisonTable& table, const ChildRun& camlark, const ChildRun& bare,
    const PrivateXServer& server) {
    auto perFile = [](const ChildRun& run, double cpu) {
        double files = run.Figure(kFilesWritten);
        return files > 0 ? cpu * 1000 / files : NAN;
    };
    double x = camlark.Figure(kIntervalXServerCpu);
    double bareX = bare.Figure(kIntervalXServerCpu);
    table.Compare("X server CPU per file (ms)", perFile(camlark, x), perFile(bare, bareX), 2);
    table.Compare("CPU per file, all, program + X server (ms)",
        perFile(camlark, camlark.Figure(kIntervalCpu) + x),
        perFile(bare, bare.Figure(kIntervalCpu) + bareX), 2);
    table.Fact("bare side",
        "the newest frame written beside videoconvert ! ximagesink, on Xvfb " + server.display());
}

std::string BareWriting(const Options& options) {
    return options.Has("--bare-durable")
        ? "durably: beside the name, fsync, rename over it, fsync of the folder"
        : "in place: open with O_TRUNC, write, close";
}

double MiB(double kib) {
    return kib / 1024;
}

// --pictures: Camlark's snapshots as BMP, PNG and JPEG, one run of its side each, the PNG and
// the JPEG against the BMP.
void ComparePictureTypes(const Options& options, const CameraMode& mode) {
    ScratchFolder scratch("pictures");
    // Capture › Formats is kept in a folder of the benchmark's, not the user's.
    std::string config = scratch.path() + "/config";
    std::filesystem::create_directories(config);
    std::printf("bench_stills --pictures: snapshots as BMP, PNG and JPEG\n");
    std::vector<ChildRun> runs;
    for (const char* picture : { "bmp", "png", "jpeg" }) {
        std::vector<std::string> extra = ModeArguments(mode);
        extra.insert(extra.end(), { "--scratch", scratch.path(), "--picture", picture });
        runs.push_back(RunOneSide("camlark", options, extra, 300, { "XDG_CONFIG_HOME=" + config }));
    }
    const ChildRun& bmp = runs[0];
    for (size_t i = 1; i < runs.size(); ++i) {
        const ChildRun& other = runs[i];
        std::string type = i == 1 ? "PNG" : "JPEG";
        ComparisonTable table("Capture > Snapshot as " + type + " (first column) against BMP, "
            + Describe(mode) + ", Camlark on both");
        auto compare = [&](const char* label, const char* key, int decimals,
                           const std::string& target = {}) {
            table.Compare(label, other.Figure(key), bmp.Figure(key), decimals, target);
        };
        compare("snapshots taken", kSnapshotCount, 0);
        compare("file size (bytes)", kSnapshotBytes, 0);
        compare("command to closed file, mean (ms)", kSnapshotMeanMs, 2);
        compare("command to closed file, median (ms)", kSnapshotMedianMs, 2);
        compare("command to closed file, max (ms)", kSnapshotMaxMs, 2);
        PrintComparison(table, { other, bmp });
    }
}

// Snapshots and then interval capture on both sides, in one run of each.
void CompareStills(const Options& options) {
    CameraMode mode = ModeOfSize(options, "1920x1080");
    if (options.Has("--pictures")) {
        ComparePictureTypes(options, mode);
        return;
    }
    int ticks = options.Integer("--ticks", 1000);
    ScratchFolder scratch("stills");
    std::vector<std::string> extra = ModeArguments(mode);
    extra.insert(extra.end(), { "--scratch", scratch.path() });
    std::printf("bench_stills: snapshots, then %d interval ticks at the shortest period\n", ticks);
    std::optional<PrivateXServer> server;
    if (!StartXServerIfAsked(options, "bench_stills", server))
        return;
    SideRuns runs
        = RunBothSides(options, extra, 300 + ticks * 0.2, {}, server ? &*server : nullptr);
    const ChildRun& camlark = runs.camlark;
    const ChildRun& bare = runs.bare;
    auto compare = [&](ComparisonTable& table, const char* label, const char* key, int decimals,
                       const std::string& target = {}) {
        table.Compare(label, camlark.Figure(key), bare.Figure(key), decimals, target);
    };

    char period[64];
    std::snprintf(period, sizeof period, "< %.1f ms (one frame)", 1000.0 / mode.fps);
    ComparisonTable snapshot("Capture > Snapshot, " + Describe(mode));
    compare(snapshot, "snapshots taken", kSnapshotCount, 0);
    compare(snapshot, "file size (bytes)", kSnapshotBytes, 0);
    compare(snapshot, "command to closed file, mean (ms)", kSnapshotMeanMs, 2,
        std::string(period) + ", ratio <= 1.0");
    compare(snapshot, "command to closed file, median (ms)", kSnapshotMedianMs, 2);
    compare(snapshot, "command to closed file, max (ms)", kSnapshotMaxMs, 2);
    snapshot.Fact("bare side writes", BareWriting(options));
    PrintComparison(snapshot, runs);

    IntervalFigures ours = IntervalOf(camlark);
    IntervalFigures theirs = IntervalOf(bare);
    ComparisonTable interval("Capture > Interval at the shortest period, " + Describe(mode));
    interval.Single("interval set through Set Interval (ms)", camlark.Figure("interval_ms"), 0);
    compare(interval, "ticks", kTicks, 0);
    compare(interval, "files written (closed after writing)", kFilesWritten, 0);
    compare(interval, "measured (s)", kIntervalSeconds, 2);
    interval.Compare("ticks per second", ours.ticksPerSecond, theirs.ticksPerSecond, 1, "<= 100");
    interval.Compare("files per second", ours.filesPerSecond, theirs.filesPerSecond, 1);
    interval.Compare("CPU per file, all (ms)", ours.cpuPerFileMs, theirs.cpuPerFileMs, 2);
    interval.Compare("CPU per file, beyond the preview (ms)", ours.addedCpuPerFileMs,
        theirs.addedCpuPerFileMs, 2, "ratio <= 1.2");
    if (server)
        AddXServerRows(interval, camlark, bare, *server);
    interval.Compare("resident after 100 ticks (MiB)", MiB(camlark.Figure(kResidentAfter100)),
        MiB(bare.Figure(kResidentAfter100)), 1);
    interval.Compare("resident after " + std::to_string(ticks) + " ticks (MiB)",
        MiB(camlark.Figure(kResidentAtEnd)), MiB(bare.Figure(kResidentAtEnd)), 1);
    interval.Both("growth from 100 ticks to the end (MiB)",
        MiB(camlark.Figure(kResidentAtEnd) - camlark.Figure(kResidentAfter100)),
        MiB(bare.Figure(kResidentAtEnd) - bare.Figure(kResidentAfter100)), 1, "no growth");
    interval.Compare("peak memory, ru_maxrss (MiB)",
        MiB(static_cast<double>(camlark.peakResidentKiB)),
        MiB(static_cast<double>(bare.peakResidentKiB)), 1);
    interval.Fact("bare side writes", BareWriting(options));
    PrintComparison(interval, runs);
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    return bench::RunBenchmark(
        argc, argv, { bench::RunCamlarkStills, bench::RunBareStills, bench::CompareStills });
}
