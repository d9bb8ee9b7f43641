// bench_preview: previewing a virtual camera at 1280x720 and 1920x1080, Camlark against the bare
// preview pipeline.
//
//   bench_preview [--seconds N] [--warm-up S] [--size WxH] [--pattern NAME] [--fps N]
//   bench_preview --emulated-v4l2 [--seconds N]   the emulated 1080p MJPEG UVC camera instead,
//                                                 read by v4l2src on both sides
//   bench_preview --pipewire [--size WxH] [...]   the camera as a PipeWire node, read by Camlark
//                                                 and by pipewiresrc on the bare side
//   bench_preview --x11 [...]                     both sides on a private Xvfb, Camlark's window
//                                                 against videoconvert ! ximagesink
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "bench/preview/preview_sides.h"
#include "bench/support/benchmark_main.h"
#include "bench/support/sides.h"
#include "bench/support/x_server.h"
#include "tests/support/private_pipewire.h"

namespace bench {

double WarmUpSeconds(const Options& options) {
    return options.Number("--warm-up", 1);
}

namespace {

double PerFrameMs(double cpuSeconds, double frames) {
    return frames > 0 ? cpuSeconds * 1000 / frames : NAN;
}

bool IsTargetMode(const CameraMode& mode) {
    return mode.width == 1920 && mode.height == 1080 && mode.fps == 30;
}

// The rows of X11 mode: the X server's CPU added to each side's.
void AddXServerRows(ComparisonTable& table, const SideRuns& runs, const PrivateXServer& server) {
    const ChildRun& camlark = runs.camlark;
    const ChildRun& bare = runs.bare;
    double produced = camlark.Figure("frames_produced");
    double bareProduced = bare.Figure("frames_produced");
    double x = camlark.Figure("window_x_server_cpu_seconds");
    double bareX = bare.Figure("window_x_server_cpu_seconds");
    double cpu = camlark.Figure("window_cpu_seconds");
    double bareCpu = bare.Figure("window_cpu_seconds");
    table.Compare("X server CPU per produced frame, steady (ms)", PerFrameMs(x, produced),
        PerFrameMs(bareX, bareProduced), 2);
    table.Compare("CPU per produced frame, program + X server, steady (ms)",
        PerFrameMs(cpu + x, produced), PerFrameMs(bareCpu + bareX, bareProduced), 2,
        "ratio <= 0.9");
    double frames = camlark.Figure("before_frames") + produced;
    double bareFrames = bare.Figure("before_frames") + bareProduced;
    table.Compare("CPU per frame, whole process + X server (ms)",
        PerFrameMs(camlark.cpuSeconds() + camlark.Figure(kXServerWholeCpu), frames),
        PerFrameMs(bare.cpuSeconds() + bare.Figure(kXServerWholeCpu), bareFrames), 2);
    table.Fact(
        "bare side", "the reference, videoconvert ! ximagesink, on Xvfb " + server.display());
}

void Compare(const Options& options, const CameraMode& mode, double seconds,
    const std::vector<std::string>& environment, const PrivateXServer* server) {
    SideRuns runs = RunBothSides(options, ModeArguments(mode), seconds + 120, environment, server);
    const ChildRun& camlark = runs.camlark;
    const ChildRun& bare = runs.bare;
    auto both = [&](const char* key) {
        return std::pair { camlark.Figure(key), bare.Figure(key) };
    };
    double period = 1000.0 / mode.fps;
    char periodText[64];
    std::snprintf(periodText, sizeof periodText, "< %.1f ms (one frame)", period);
    bool x11Targets = server && IsTargetMode(mode);

    ComparisonTable table("preview, " + Describe(mode) + ", "
        + Formatted(camlark.Figure("window_seconds"), 1) + " s measured");
    auto [window, bareWindow] = both("window_seconds");
    auto [produced, bareProduced] = both("frames_produced");
    auto [arrived, bareArrived] = both("frames_arrived");
    auto [painted, barePainted] = both("frames_painted");
    auto [replaced, bareReplaced] = both("frames_replaced");
    auto [cpu, bareCpu] = both("window_cpu_seconds");
    auto [before, bareBefore] = both("before_frames");
    table.Compare("camera rate (frames/s)", mode.fps, mode.fps, 1);
    table.Compare("frames at the camera's rate", window * mode.fps, bareWindow * mode.fps, 0);
    table.Compare("frames the camera produced", produced, bareProduced, 0);
    table.Compare("frames that reached the renderer", arrived, bareArrived, 0);
    table.Compare("frames painted", painted, barePainted, 0);
    table.Compare("frames painted per second", painted / window, barePainted / bareWindow, 2);
    table.Both("frames replaced before their paint", replaced, bareReplaced, 0);
    table.Both(
        "frames dropped (produced - painted)", produced - painted, bareProduced - barePainted, 0);
    table.Compare("CPU per produced frame, steady (ms)", PerFrameMs(cpu, produced),
        PerFrameMs(bareCpu, bareProduced), 2, "ratio <= 1.25");
    table.Compare("CPU of one core, steady (%)", 100 * cpu / window, 100 * bareCpu / bareWindow, 1);
    table.Compare("CPU per frame, whole process (ms)",
        PerFrameMs(camlark.cpuSeconds(), before + produced),
        PerFrameMs(bare.cpuSeconds(), bareBefore + bareProduced), 2);
    if (server)
        AddXServerRows(table, runs, *server);
    auto [first, bareFirst] = both("first_paint_seconds");
    table.Compare("process start to first painted frame (s)", first, bareFirst, 3);
    auto [latency, bareLatency] = both("latency_mean_ms");
    auto [latencyMax, bareLatencyMax] = both("latency_max_ms");
    table.Compare("capture to paint, mean (ms)", latency, bareLatency, 1,
        x11Targets ? "Camlark < 16 ms" : periodText);
    table.Compare("capture to paint, max (ms)", latencyMax, bareLatencyMax, 1);
    table.Single(
        "bare: capture to leaving the source, mean (ms)", bare.Figure("source_delay_mean_ms"), 1);
    table.Compare("peak memory, ru_maxrss (MiB)", camlark.peakResidentKiB / 1024.0,
        bare.peakResidentKiB / 1024.0, 1, x11Targets ? "ratio <= 1.25" : "");
    PrintComparison(table, runs);
}

// Each size the options ask for, or the emulated camera, previewed on both sides.
void ComparePreviews(const Options& options) {
    double seconds = options.Number("--seconds", 10);
    std::vector<CameraMode> modes;
    for (const char* size : { "1280x720", "1920x1080" }) {
        modes.push_back(ModeOfSize(options, size));
        if (options.Has("--size"))
            break;
    }
    std::vector<std::string> environment;
    ScratchFolder state("bench-v4l2-state");
    if (options.Has("--emulated-v4l2")) {
        modes = { CameraMode { 1920, 1080, 30, "bars", "MJPEG" } };
        environment = { "LD_PRELOAD=" CAMLARK_V4L2_EMULATOR_LIBRARY,
            "CAMLARK_EMULATED_V4L2=card=Bench UVC Camera,current=MJPG:1920x1080",
            "CAMLARK_EMULATED_V4L2_STATE=" + state.path() };
        std::printf("bench_preview: the emulated V4L2 camera\n");
    }
    // --pipewire: a PipeWire of the benchmark's own offers the camera as a node, which both sides
    // read; its producer (a gst-launch-1.0 of its own) is measured on neither side.
    std::optional<camlark::test::PrivatePipeWire> pipewire;
    if (options.Has("--pipewire")) {
        pipewire.emplace();
        camlark::test::PipeWireCameraNode node;
        node.name = "bench_camera";
        node.description = "Bench PipeWire Camera";
        node.width = modes.front().width;
        node.height = modes.front().height;
        node.fps = modes.front().fps;
        node.format = modes.front().format;
        modes.resize(1);
        if (!pipewire->running() || !pipewire->AddCamera(node)) {
            std::printf("bench_preview: no PipeWire: %s\n", pipewire->failure().c_str());
            return;
        }
        environment.push_back("CAMLARK_BENCH_PIPEWIRE_NODE=" + node.name);
        environment.push_back("CAMLARK_VIRTUAL_CAMERAS=");
        std::printf("bench_preview: the camera through PipeWire (node %s)\n", node.name.c_str());
    }
    std::optional<PrivateXServer> server;
    if (!StartXServerIfAsked(options, "bench_preview", server))
        return;
    std::printf(
        "bench_preview: %.0f s of preview per size, from %.1f s after the first painted frame\n",
        seconds, WarmUpSeconds(options));
    for (const CameraMode& mode : modes)
        Compare(options, mode, seconds, environment, server ? &*server : nullptr);
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    return bench::RunBenchmark(
        argc, argv, { bench::RunCamlarkPreview, bench::RunBarePreview, bench::ComparePreviews });
}
