// bench_recording: recording a 1920x1080 camera while it previews, Camlark against the bare
// recording pipeline, and CopyCaptureFile against cp.
//
//   bench_recording [--seconds N] [--size WxH] [--x11]
//
// With --x11 both sides run on a private Xvfb, Camlark's window against the reference
// videoconvert ! ximagesink, and the X server's CPU is added to each side's.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include <unistd.h>

#include "bench/recording/recording_sides.h"
#include "bench/support/benchmark_main.h"
#include "bench/support/sides.h"
#include "bench/support/x_server.h"
#include "platform/testing/avi_probe.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using namespace recording_keys;
using platform::testing::ProbedVideo;
using platform::testing::ProbeVideo;

double MiB(double bytes) {
    return bytes / (1024 * 1024);
}

struct Recorded {
    ChildRun run;
    ProbedVideo video;
};

// Runs one side and counts the frames of the file it recorded.
Recorded RecordOneSide(const std::string& side, const Options& options,
    const std::vector<std::string>& extra, double timeoutSeconds,
    const std::vector<std::string>& environment, const PrivateXServer* server) {
    Recorded recorded;
    recorded.run = RunOneSide(side, options, extra, timeoutSeconds, environment, server);
    std::string file = recorded.run.Note(kRecordedFile);
    if (!file.empty())
        recorded.video = ProbeVideo(file);
    return recorded;
}

// Removes the files a side left: they are large.
void RemoveFiles(const ChildRun& run) {
    std::error_code ignored;
    for (const char* key : { kRecordedFile, kTake }) {
        if (!run.Note(key).empty())
            fs::remove(run.Note(key), ignored);
    }
}

// Times cp of `source` to a new file in `folder`; the copy is removed afterwards. Whatever the
// recordings left for the disk is written out first, so that cp does not wait for it.
ChildRun TimeCp(const std::string& source, const std::string& folder) {
    std::string target = (fs::path(folder) / "cp-copy.avi").string();
    sync();
    ChildRun run = RunChild({ "/bin/cp", "--", source, target }, {}, 600);
    std::error_code ignored;
    fs::remove(target, ignored);
    return run;
}

// The rows of X11 mode: the X server's CPU over each side's window added to the side's.
void AddXServerRows(ComparisonTable& table, const ChildRun& ours, const ChildRun& theirs,
    double ourFrames, double theirFrames, const PrivateXServer& server) {
    double x = ours.Figure(kXServerCpu);
    double theirX = theirs.Figure(kXServerCpu);
    table.Compare("X server CPU per frame while recording (ms)", x * 1000 / ourFrames,
        theirX * 1000 / theirFrames, 2);
    table.Compare("CPU per frame while recording, program + X server (ms)",
        (ours.Figure(kCpu) + x) * 1000 / ourFrames,
        (theirs.Figure(kCpu) + theirX) * 1000 / theirFrames, 2, "ratio <= 0.95");
    table.Fact("bare side",
        "the reference, tee, videoconvert ! ximagesink and avimux ! filesink, on Xvfb "
            + server.display());
}

void PrintRecording(const CameraMode& mode, const Recorded& camlark, const Recorded& bare,
    const ChildRun& cp, const PrivateXServer* server) {
    const ChildRun& ours = camlark.run;
    const ChildRun& theirs = bare.run;
    ComparisonTable table("recording while previewing, " + Describe(mode));
    table.Compare("recorded (s)", ours.Figure(kSeconds), theirs.Figure(kSeconds), 2);
    table.Compare("frames the camera produced", ours.Figure(kFramesDelivered),
        theirs.Figure(kFramesDelivered), 0);
    table.Compare("frames in the file (ffprobe)", static_cast<double>(camlark.video.frames),
        static_cast<double>(bare.video.frames), 0);
    table.Both("frames dropped (produced - in file)",
        ours.Figure(kFramesDelivered) - static_cast<double>(camlark.video.frames),
        theirs.Figure(kFramesDelivered) - static_cast<double>(bare.video.frames), 0, "0");
    table.Fact("file's video (Camlark / bare)",
        camlark.video.codec + " " + std::to_string(camlark.video.width) + "x"
            + std::to_string(camlark.video.height) + " / " + bare.video.codec + " "
            + std::to_string(bare.video.width) + "x" + std::to_string(bare.video.height));
    table.Compare("frames painted while recording", ours.Figure(kFramesPainted),
        theirs.Figure(kFramesPainted), 0);
    // Camlark's window runs from Start to Stop; the bare one from the first frame to the end.
    double ourFrames = ours.Figure(kFramesDelivered);
    double theirFrames = theirs.Figure("frames_in_window");
    table.Compare("CPU per frame while recording (ms)", ours.Figure(kCpu) * 1000 / ourFrames,
        theirs.Figure(kCpu) * 1000 / theirFrames, 2, "ratio <= 1.25");
    table.Compare("CPU of one core while recording (%)",
        100 * ours.Figure(kCpu) / ours.Figure(kSeconds),
        100 * theirs.Figure(kCpu) / theirs.Figure(kSeconds), 1);
    if (server)
        AddXServerRows(table, ours, theirs, ourFrames, theirFrames, *server);
    table.Compare("peak memory, ru_maxrss (MiB)", ours.peakResidentKiB / 1024.0,
        theirs.peakResidentKiB / 1024.0, 1);
    PrintComparison(table, { ours, theirs });

    ComparisonTable copy(
        "Capture > Stop (graph stop, copy, run again) against cp of the same bytes");
    double bytes = ours.Figure(kCopyBytes);
    copy.Compare("file size (MiB)", MiB(bytes), MiB(bytes), 1);
    copy.Compare("time (s)", ours.Figure(kStopSeconds), cp.wallSeconds, 3);
    copy.Compare("throughput (MiB/s)", MiB(bytes) / ours.Figure(kStopSeconds),
        MiB(bytes) / cp.wallSeconds, 1);
    copy.Fact("cp's CPU (s)", Formatted(cp.cpuSeconds(), 3));
    if (!cp.ok())
        copy.Fact("cp failed", cp.failure);
    copy.Print();
}

// Records on each side, bare first, then times cp of Camlark's copy.
void CompareRecordings(const Options& options) {
    CameraMode mode = ModeOfSize(options, "1920x1080");
    double seconds = options.Number("--seconds", 15);
    ScratchFolder scratch("recording");
    std::vector<std::string> extra = ModeArguments(mode);
    extra.insert(extra.end(), { "--scratch", scratch.path() });
    std::printf("bench_recording: %.0f s of recording into %s\n", seconds, scratch.path().c_str());
    double timeout = seconds * 3 + 240;
    std::optional<PrivateXServer> server;
    if (!StartXServerIfAsked(options, "bench_recording", server))
        return;
    const PrivateXServer* display = server ? &*server : nullptr;
    Recorded bare = RecordOneSide("bare", options, extra, timeout, {}, display);
    RemoveFiles(bare.run);
    // Camlark's take goes into the scratch folder too. Once Stop has copied it, the graph
    // runs again and its recording branch rewrites it, so cp copies the copy: the same bytes.
    Recorded camlark = RecordOneSide(
        "camlark", options, extra, timeout, { "TMPDIR=" + scratch.path() }, display);
    ChildRun cp;
    std::string copied = camlark.run.Note(kRecordedFile);
    if (!copied.empty() && fs::exists(copied))
        cp = TimeCp(copied, scratch.path());
    else
        cp.failure = "no copied file";
    RemoveFiles(camlark.run);
    PrintRecording(mode, camlark, bare, cp, display);
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    return bench::RunBenchmark(argc, argv,
        { bench::RunCamlarkRecording, bench::RunBareRecording, bench::CompareRecordings });
}
