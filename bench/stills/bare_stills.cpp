// The bare stills: the preview pipeline ending in an appsink that keeps the newest frame, and a
// loop that writes that frame behind a bitmap header, once per command or once per timer tick.
#include <chrono>
#include <filesystem>
#include <thread>

#include "bench/stills/newest_frame.h"
#include "bench/stills/stills_sides.h"
#include "bench/support/bare_pipeline.h"
#include "bench/support/durations.h"
#include "bench/support/figures.h"
#include "bench/support/folder_watch.h"
#include "bench/support/process_usage.h"
#include "bench/support/sides.h"
#include "bench/support/x_server.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using namespace stills_keys;
using Clock = std::chrono::steady_clock;

// The period of each interval tick, used for the first due time and by NextTick.
constexpr auto kShortestPeriod = std::chrono::milliseconds(10);

// Returns false when Take gives no sample or the bitmap write fails; the sample is released after
// the write either way.
bool WriteNewest(const NewestFrame& frames, const fs::path& path, bool durable) {
    GstSample* sample = frames.Take();
    if (!sample)
        return false;
    bool written = WriteBitmapFile(path.c_str(), sample, durable);
    gst_sample_unref(sample);
    return written;
}

// The next time a periodic window timer fires: one period after the last, or one period from
// now when it has fallen behind.
Clock::time_point NextTick(Clock::time_point due) {
    Clock::time_point next = due + kShortestPeriod;
    Clock::time_point now = Clock::now();
    // Example: with due at 100 ms, next is 110 ms; if now is already 125 ms, the missed ticks are
    // dropped and the next is 135 ms, not a burst at 110 and 120.
    return next < now ? now + kShortestPeriod : next;
}

} // namespace

int RunBareStills(const Options& options) {
    CameraMode mode = ModeFromOptions(options, {});
    fs::path scratch = options.Text("--scratch", fs::temp_directory_path().string());
    int snapshots = options.Integer("--snapshots", 20);
    int ticks = options.Integer("--ticks", 1000);
    double baseline = options.Number("--baseline-seconds", 5);
    bool durable = options.Has("--bare-durable");
    fs::path shots = scratch / "bare-shots";
    fs::create_directories(shots);

    StartGStreamer();
    // max-buffers=1 with drop=true keeps only the latest frame waiting in the appsink, so each
    // write gets the newest one.
    std::string newest
        = PreviewConversion(mode) + " ! appsink name=newest sync=true max-buffers=1 drop=true";
    // With --x11 the camera is also shown as a user would watch it, beside the newest frame.
    std::string display = options.Has("--x11") ? ReferenceDisplay(mode) + " t. ! queue ! " : "";
    // The tee feeds the newest-frame appsink and, with --x11, the display branch as well.
    BarePipeline pipeline(SourceDescription(mode) + " ! tee name=t ! queue ! " + display + newest);
    NewestFrame frames(pipeline.Element("newest"));
    pipeline.Play();
    // Waits up to 3000 polls of 10 ms, about 30 s, for a first frame and discards it, so the timed
    // snapshots begin with frames flowing; if none comes, the run goes on anyway.
    for (int wait = 0; wait < 3000; ++wait) {
        if (GstSample* first = frames.Take()) {
            gst_sample_unref(first);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    Durations taken;
    for (int i = 0; i < snapshots; ++i) {
        double start = BootClockSeconds();
        // Only successful writes are timed, so taken.count() can fall below snapshots.
        if (WriteNewest(frames, scratch / ("bare-shot-" + std::to_string(i) + ".bmp"), durable))
            taken.Add((BootClockSeconds() - start) * 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::error_code missing;
    // The size of the first snapshot; if that file was never written, missing is set and 0 is
    // reported.
    uintmax_t bytes = fs::file_size(scratch / "bare-shot-0.bmp", missing);

    // CPU with only the preview running; the comparison subtracts this rate to get CPU beyond the
    // preview.
    double baselineStart = BootClockSeconds();
    double baselineCpu = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(baseline));
    double baselineEnd = BootClockSeconds();
    double baselineCpuEnd = CpuSeconds();

    // Watching starts before the first tick, so every file closed in the loop is counted.
    FolderWatch written(shots.string());
    // Every tick writes over this one name.
    fs::path target = shots / "00-00-00.bmp";
    long residentAfter100 = 0;
    double intervalStart = BootClockSeconds();
    double intervalCpu = CpuSeconds();
    double intervalXServerCpu = XServerCpuSeconds(options);
    Clock::time_point due = Clock::now() + kShortestPeriod;
    for (int tick = 1; tick <= ticks; ++tick) {
        // Sleeping until an absolute due time keeps the period from drifting by the time each
        // write takes.
        std::this_thread::sleep_until(due);
        WriteNewest(frames, target, durable);
        // Resident memory after 100 ticks is the reference that growth to the end is measured
        // from.
        if (tick == 100)
            residentAfter100 = ResidentKiB();
        due = NextTick(due);
    }
    double intervalEnd = BootClockSeconds();
    double intervalCpuEnd = CpuSeconds();
    double intervalXServerCpuEnd = XServerCpuSeconds(options);
    long residentAtEnd = ResidentKiB();
    long files = written.closedAfterWriting();
    pipeline.Stop();

    ReportFigure(kSnapshotCount, static_cast<double>(taken.count()));
    ReportFigure(kSnapshotMeanMs, taken.meanMs());
    ReportFigure(kSnapshotMedianMs, taken.medianMs());
    ReportFigure(kSnapshotMaxMs, taken.maxMs());
    ReportFigure(kSnapshotBytes, missing ? 0 : static_cast<double>(bytes));
    ReportFigure(kBaselineSeconds, baselineEnd - baselineStart);
    ReportFigure(kBaselineCpu, baselineCpuEnd - baselineCpu);
    ReportFigure(kIntervalSeconds, intervalEnd - intervalStart);
    ReportFigure(kIntervalCpu, intervalCpuEnd - intervalCpu);
    ReportFigure(kIntervalXServerCpu, intervalXServerCpuEnd - intervalXServerCpu);
    ReportFigure(kTicks, ticks);
    ReportFigure(kFilesWritten, static_cast<double>(files));
    ReportFigure(kResidentAfter100, static_cast<double>(residentAfter100));
    ReportFigure(kResidentAtEnd, static_cast<double>(residentAtEnd));
    return 0;
}

} // namespace bench
