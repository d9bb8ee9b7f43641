// bench_recording: recording a 1920x1080 camera while it previews, Camlark against the bare
// recording pipeline, and CopyCaptureFile against cp.
//
//   bench_recording [--seconds N] [--size WxH] [--x11] [--h264 [--quality good|high|smallest]]
//
// With --h264 Capture › Formats is set to H.264 on Camlark's side and the bare recording branch
// encodes with the same encoder and settings into Matroska; the bytes per minute are set against
// the AVI of the same frames, Capture › Stop's save as MP4 against ffmpeg -c copy of the bare
// side's take, of about the same size. With --save-megabytes N (and --h264) it also makes an H.264
// Matroska take of about N MiB with gst-launch-1.0 (noise, encoded at a constant quantizer so that
// it is large) and times Camlark's save of it as MP4 against ffmpeg -c copy of it.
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
#include "recording/recording_format.h"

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

// The bytes of one frame of `mode` as the AVI holds it; NaN for a compressed camera.
double FrameBytes(const CameraMode& mode) {
    double pixels = static_cast<double>(mode.width) * mode.height;
    return mode.format == "YUY2" ? pixels * 2 : mode.format == "RGB24" ? pixels * 3 : NAN;
}

// Times `ffmpeg -c copy` of `take` into a new MP4 in `folder` (with `faststart`, its index moved to
// the front afterwards, as Camlark writes it); the copy is removed afterwards.
ChildRun TimeFfmpegCopy(const std::string& take, const std::string& folder, bool faststart) {
    std::string target = (fs::path(folder) / "ffmpeg-copy.mp4").string();
    sync();
    std::vector<std::string> arguments { "/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y", "-i",
        take, "-c", "copy" };
    if (faststart)
        arguments.insert(arguments.end(), { "-movflags", "+faststart" });
    arguments.push_back(target);
    ChildRun run = RunChild(arguments, {}, 600);
    std::error_code ignored;
    fs::remove(target, ignored);
    return run;
}

// The tables of --h264: the file's size against the AVI's, and Capture › Stop's save as MP4
// against ffmpeg -c copy of the bare side's take.
void PrintH264(const CameraMode& mode, const Recorded& camlark, const Recorded& bare,
    const std::string& quality, const ChildRun& copy, const ChildRun& faststart) {
    const ChildRun& ours = camlark.run;
    const ChildRun& theirs = bare.run;
    std::error_code missing;
    uintmax_t bareBytes = fs::file_size(theirs.Note(kRecordedFile), missing);
    double theirBytes = missing ? NAN : static_cast<double>(bareBytes);
    double ourBytes = ours.Figure(kCopyBytes);
    auto perMinute
        = [](double bytes, double frames, double fps) { return bytes * fps * 60 / frames; };
    double ourFrames = static_cast<double>(camlark.video.frames);
    double theirFrames = static_cast<double>(bare.video.frames);
    ComparisonTable size("H.264 at " + quality + ": bytes per minute (bare: its Matroska take)");
    size.Compare("MiB per minute", MiB(perMinute(ourBytes, ourFrames, mode.fps)),
        MiB(perMinute(theirBytes, theirFrames, mode.fps)), 2);
    double avi = MiB(FrameBytes(mode) * mode.fps * 60);
    size.Single("the AVI of the same frames, MiB per minute (frames only)", avi, 0);
    size.Single("Camlark's MP4 against the AVI",
        MiB(perMinute(ourBytes, ourFrames, mode.fps)) / avi, 4, "<= 0.1 at good");
    size.Fact("encoder (bare side found)", theirs.Note(kEncoder));
    size.Print();

    ComparisonTable save("Capture > Stop saving the H.264 take as MP4 against ffmpeg -c copy");
    save.Compare(
        "file size (MiB), Camlark's MP4 / the bare take", MiB(ourBytes), MiB(theirBytes), 1);
    save.Compare("time (s), Stop in all / ffmpeg -c copy", ours.Figure(kStopSeconds),
        copy.wallSeconds, 3, "ratio <= 1.0");
    save.Compare("throughput (MiB/s), against ffmpeg -c copy",
        MiB(ourBytes) / ours.Figure(kStopSeconds), MiB(theirBytes) / copy.wallSeconds, 1);
    save.Compare("time (s), against ffmpeg -c copy -movflags +faststart", ours.Figure(kStopSeconds),
        faststart.wallSeconds, 3);
    save.Fact("ffmpeg's CPU (s), plain / faststart",
        Formatted(copy.cpuSeconds(), 3) + " / " + Formatted(faststart.cpuSeconds(), 3));
    if (!copy.ok() || !faststart.ok())
        save.Fact("ffmpeg failed", copy.failure + " " + faststart.failure);
    save.Print();
}

// Makes an H.264 Matroska take of `frames` frames of noise at 1920x1080 into `file`.
ChildRun MakeLargeTake(const std::string& file, int frames) {
    return RunChild(
        { "/usr/bin/gst-launch-1.0", "-q", "videotestsrc", "pattern=snow",
            "num-buffers=" + std::to_string(frames), "!",
            "video/x-raw,format=I420,width=1920,height=1080,framerate=30/1", "!", "x264enc",
            "speed-preset=ultrafast", "pass=quant", "quantizer=16", "key-int-max=30", "!",
            "h264parse", "!", "video/x-h264,stream-format=avc,alignment=au", "!", "matroskamux",
            "!", "filesink", "location=" + file },
        {}, 1200);
}

// --save-megabytes: Camlark's save of a large H.264 take as MP4 against ffmpeg -c copy of it.
void CompareLargeSave(const Options& options, const std::string& folder) {
    double megabytes = options.Number("--save-megabytes", 0);
    std::string take = (fs::path(folder) / "large-take.mkv").string();
    // A short take first tells how large a frame of noise is.
    ChildRun made = MakeLargeTake(take, 30);
    std::error_code missing;
    double frameBytes = static_cast<double>(fs::file_size(take, missing)) / 30;
    if (made.ok() && !missing) {
        int frames = static_cast<int>(std::ceil(megabytes * 1024 * 1024 / frameBytes));
        made = MakeLargeTake(take, frames);
    }
    if (!made.ok() || missing) {
        std::printf("the large take could not be made: %s\n", made.failure.c_str());
        return;
    }
    double bytes = static_cast<double>(fs::file_size(take));
    std::string saved = (fs::path(folder) / "camlark-large.mp4").string();
    sync();
    ChildRun ours = RunOneSide("camlark", options,
        { "--save-take", take, "--save-to", saved, "--scratch", folder }, 1200,
        { "TMPDIR=" + folder, "XDG_CONFIG_HOME=" + folder + "/config" });
    std::error_code ignored;
    fs::remove(saved, ignored);
    ChildRun copy = TimeFfmpegCopy(take, folder, false);
    ChildRun faststart = TimeFfmpegCopy(take, folder, true);
    fs::remove(take, ignored);
    ComparisonTable save("Saving a " + Formatted(MiB(bytes), 0)
        + " MiB H.264 take as MP4 (SaveH264File, as Capture > Stop does) against ffmpeg -c copy");
    save.Compare(
        "file size (MiB), Camlark's MP4 / the take", MiB(ours.Figure(kCopyBytes)), MiB(bytes), 1);
    save.Compare("time (s), against ffmpeg -c copy", ours.Figure(kStopSeconds), copy.wallSeconds, 3,
        "ratio <= 1.0");
    save.Compare("time (s), against ffmpeg -c copy -movflags +faststart", ours.Figure(kStopSeconds),
        faststart.wallSeconds, 3);
    save.Fact("ffmpeg's CPU (s), plain / faststart",
        Formatted(copy.cpuSeconds(), 3) + " / " + Formatted(faststart.cpuSeconds(), 3));
    if (!copy.ok() || !faststart.ok())
        save.Fact("ffmpeg failed", copy.failure + " " + faststart.failure);
    PrintComparison(save, { ours, copy });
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
    const ChildRun& cp, const PrivateXServer* server, bool h264) {
    const ChildRun& ours = camlark.run;
    const ChildRun& theirs = bare.run;
    ComparisonTable table(
        std::string(h264 ? "H.264 " : "") + "recording while previewing, " + Describe(mode));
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
        theirs.Figure(kCpu) * 1000 / theirFrames, 2, h264 ? "ratio <= 1.05" : "ratio <= 1.25");
    table.Compare("CPU of one core while recording (%)",
        100 * ours.Figure(kCpu) / ours.Figure(kSeconds),
        100 * theirs.Figure(kCpu) / theirs.Figure(kSeconds), 1);
    if (server)
        AddXServerRows(table, ours, theirs, ourFrames, theirFrames, *server);
    table.Compare("peak memory, ru_maxrss (MiB)", ours.peakResidentKiB / 1024.0,
        theirs.peakResidentKiB / 1024.0, 1);
    PrintComparison(table, { ours, theirs });
    // An H.264 take is saved as MP4 by a remux, not a copy: PrintH264 times it.
    if (h264)
        return;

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
    bool h264 = options.Has("--h264");
    std::string quality = options.Text("--quality", "good");
    std::vector<std::string> environment { "TMPDIR=" + scratch.path() };
    if (h264) {
        H264Quality chosen = quality == "high" ? H264Quality::High
            : quality == "smallest"            ? H264Quality::Smallest
                                               : H264Quality::Good;
        extra.insert(extra.end(),
            { "--h264", "--quality", quality, "--encoder-quality",
                std::to_string(CompressionQualityOf(chosen)) });
        // Capture › Formats is kept in a folder of the benchmark's, not the user's.
        fs::path config = fs::path(scratch.path()) / "config";
        fs::create_directories(config);
        environment.push_back("XDG_CONFIG_HOME=" + config.string());
    }
    std::printf("bench_recording: %.0f s of recording into %s\n", seconds, scratch.path().c_str());
    double timeout = seconds * 3 + 240;
    std::optional<PrivateXServer> server;
    if (!StartXServerIfAsked(options, "bench_recording", server))
        return;
    const PrivateXServer* display = server ? &*server : nullptr;
    Recorded bare = RecordOneSide("bare", options, extra, timeout, {}, display);
    // The bare H.264 take is what ffmpeg saves as MP4, after Camlark's run.
    if (!h264)
        RemoveFiles(bare.run);
    // Camlark's take goes into the scratch folder too. Once Stop has copied it, the graph
    // runs again and its recording branch rewrites it, so cp copies the copy: the same bytes.
    Recorded camlark = RecordOneSide("camlark", options, extra, timeout, environment, display);
    if (h264) {
        ChildRun copy = TimeFfmpegCopy(bare.run.Note(kRecordedFile), scratch.path(), false);
        ChildRun faststart = TimeFfmpegCopy(bare.run.Note(kRecordedFile), scratch.path(), true);
        PrintRecording(mode, camlark, bare, ChildRun {}, display, true);
        PrintH264(mode, camlark, bare, quality, copy, faststart);
        RemoveFiles(bare.run);
        RemoveFiles(camlark.run);
        if (options.Number("--save-megabytes", 0) > 0)
            CompareLargeSave(options, scratch.path());
        return;
    }
    ChildRun cp;
    std::string copied = camlark.run.Note(kRecordedFile);
    if (!copied.empty() && fs::exists(copied))
        cp = TimeCp(copied, scratch.path());
    else
        cp.failure = "no copied file";
    RemoveFiles(camlark.run);
    PrintRecording(mode, camlark, bare, cp, display, false);
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    return bench::RunBenchmark(argc, argv,
        { bench::RunCamlarkRecording, bench::RunBareRecording, bench::CompareRecordings });
}
