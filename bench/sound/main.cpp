// bench_sound: recording a 1080p MJPEG camera with 48 kHz stereo sound, Camlark against the same
// take without sound and against the bare pipeline that records both.
//
//   bench_sound [--seconds N] [--size WxH] [--format YUY2|MJPEG]
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "bench/recording/recording_sides.h"
#include "bench/sound/av_offsets.h"
#include "bench/support/benchmark_main.h"
#include "bench/support/sides.h"
#include "platform/testing/avi_probe.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using namespace recording_keys;

// A side's run and the frames of the file it recorded; the file is removed once counted.
struct Take {
    ChildRun run;
    double frames = 0;
    AvOffsets offsets; // with --ticks in `extra`
};

// Each run has a temporary folder of its own: the take a run leaves is no other run's to find.
Take RecordTake(const std::string& side, const Options& options, std::vector<std::string> extra,
    bool sound, const std::string& scratch) {
    if (sound)
        extra.push_back("--sound");
    const fs::path temporary = fs::path(scratch) / (side + (sound ? "-sound" : "-silent"));
    fs::create_directory(temporary);
    const double timeout = options.Number("--seconds", 15) * 3 + 240;
    Take take;
    take.run = RunOneSide(side, options, extra, timeout, { "TMPDIR=" + temporary.string() });
    const std::string file = take.run.Note(kRecordedFile);
    if (!file.empty())
        take.frames = platform::testing::ProbeVideo(file).frames;
    if (!file.empty() && std::find(extra.begin(), extra.end(), "--ticks") != extra.end())
        take.offsets = MeasureAvOffsets(file, options.Integer("--fps", 30));
    std::error_code ignored;
    for (const char* key : { kRecordedFile, kTake })
        if (!take.run.Note(key).empty())
            fs::remove(take.run.Note(key), ignored);
    return take;
}

// CPU per frame the camera produced while recording, in ms; the bare side's over its window.
double CpuPerFrame(const ChildRun& run, const char* frames) {
    return run.Figure(kCpu) * 1000 / run.Figure(frames);
}

void CompareSound(const Options& options) {
    CameraMode mode = ModeOfSize(options, "1920x1080");
    mode.format = options.Text("--format", "MJPEG");
    ScratchFolder scratch("sound");
    std::vector<std::string> extra = ModeArguments(mode);
    extra.insert(extra.end(), { "--scratch", scratch.path() });
    std::printf("bench_sound: %.0f s of recording into %s\n", options.Number("--seconds", 15),
        scratch.path().c_str());
    const Take bare = RecordTake("bare", options, extra, true, scratch.path());
    const Take silent = RecordTake("camlark", options, extra, false, scratch.path());
    const Take sound = RecordTake("camlark", options, extra, true, scratch.path());

    ComparisonTable withBare("recording with sound, Camlark against the bare pipeline, "
        + Describe(mode) + ", 48 kHz stereo");
    withBare.Compare("frames in the file (ffprobe)", sound.frames, bare.frames, 0);
    withBare.Compare("CPU per frame while recording (ms)", CpuPerFrame(sound.run, kFramesDelivered),
        CpuPerFrame(bare.run, "frames_in_window"), 2, "ratio <= 1.0");
    PrintComparison(withBare, { sound.run, bare.run });

    ComparisonTable withSilent("Camlark's take with sound against the same take without sound");
    withSilent.Compare("frames in the file (ffprobe)", sound.frames, silent.frames, 0);
    withSilent.Compare("CPU per frame while recording (ms)",
        CpuPerFrame(sound.run, kFramesDelivered), CpuPerFrame(silent.run, kFramesDelivered), 2,
        "ratio <= 1.05");
    withSilent.Fact("columns", "Camlark with sound / Camlark without sound");
    PrintComparison(withSilent, { sound.run, silent.run });

    // A take of its own: a flashing picture is cheaper to compress than the others' pattern.
    std::vector<std::string> ticks = extra;
    ticks.insert(ticks.end(), { "--pattern", "flash", "--ticks" });
    const Take sync = RecordTake("camlark", options, ticks, true, scratch.path());
    ComparisonTable offsets("sound against picture in Camlark's take: each flash's click");
    offsets.Single("flashes in the take", sync.offsets.flashes, 0);
    offsets.Single("the last flash comes at (s)", sync.offsets.lastAt, 2);
    offsets.Single(
        "A/V offset at the first flash (ms)", sync.offsets.first * 1000, 1, "|x| <= one frame");
    offsets.Single(
        "A/V offset at the last flash (ms)", sync.offsets.last * 1000, 1, "|x| <= one frame");
    PrintComparison(offsets, { sync.run, sync.run });
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    return bench::RunBenchmark(
        argc, argv, { bench::RunCamlarkRecording, bench::RunBareRecording, bench::CompareSound });
}
