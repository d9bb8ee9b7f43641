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
//   bench_preview --x11 --window-manager [...]   the same with openbox managing the screen
//   bench_preview --x11 --window-scale F [...]    Camlark's video area resized to F of the
//                                                 picture's size (0.7: 70 %)
//   bench_preview --read-centres [...]            Camlark's renderer tells the seam each frame's
//                                                 pixels, which read its centre colour
//   bench_preview --startup [--starts N]          Camlark's start to its first painted frame
//                                                 with no PipeWire daemon, against the same with
//                                                 CAMLARK_CAMERA_PATH=v4l2
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "bench/preview/preview_sides.h"
#include "bench/support/benchmark_main.h"
#include "bench/support/capture_stamps.h"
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

// The CPU of PipeWire's processes parted: the producer, and the daemon with the session manager.
void AddPipeWireShares(ComparisonTable& table, const ChildRun& first, const ChildRun& second) {
    auto share = [](const ChildRun& run, bool producer) {
        const double ofProducer = run.Figure("window_producer_cpu_seconds");
        return PerFrameMs(
            producer ? ofProducer : run.Figure("window_working_cpu_seconds") - ofProducer,
            run.Figure("frames_produced"));
    };
    table.Compare("  of which the producer (ms)", share(first, true), share(second, true), 2);
    table.Compare("  of which the daemon and the session manager (ms)", share(first, false),
        share(second, false), 2);
}

// Through PipeWire, the processes that work only for the node's readers (the daemon, the session
// manager, the producer) are counted with each side.
void AddPipeWireRows(ComparisonTable& table, const SideRuns& runs) {
    const ChildRun& camlark = runs.camlark;
    const ChildRun& bare = runs.bare;
    double working = camlark.Figure("window_working_cpu_seconds");
    double bareWorking = bare.Figure("window_working_cpu_seconds");
    table.Compare("PipeWire's processes' CPU per produced frame, steady (ms)",
        PerFrameMs(working, camlark.Figure("frames_produced")),
        PerFrameMs(bareWorking, bare.Figure("frames_produced")), 2);
    AddPipeWireShares(table, camlark, bare);
    table.Compare("CPU per produced frame, program + PipeWire's processes, steady (ms)",
        PerFrameMs(
            camlark.Figure("window_cpu_seconds") + working, camlark.Figure("frames_produced")),
        PerFrameMs(bare.Figure("window_cpu_seconds") + bareWorking, bare.Figure("frames_produced")),
        2, "ratio < 1.0 against ximagesink (--x11)");
}

// Capture to paint on both sides, and the bare source's part of it.
void AddLatencyRows(ComparisonTable& table, const SideRuns& runs, const std::string& target) {
    const ChildRun& camlark = runs.camlark;
    const ChildRun& bare = runs.bare;
    table.Compare("capture to paint, mean (ms)", camlark.Figure("latency_mean_ms"),
        bare.Figure("latency_mean_ms"), 1, target);
    table.Compare("capture to paint, max (ms)", camlark.Figure("latency_max_ms"),
        bare.Figure("latency_max_ms"), 1);
    table.Single(
        "bare: capture to leaving the source, mean (ms)", bare.Figure("source_delay_mean_ms"), 1);
}

// Camlark reading the camera through PipeWire against Camlark reading the same camera direct: the
// same test pattern drawn in its own process (a virtual camera). On PipeWire's side the producer
// that draws it, the daemon and the session manager are counted with Camlark. The CPU comes from
// the run on the plain producer, capture to paint from the run on the stamping one.
void CompareWithDirect(const Options& options, const CameraMode& mode, double seconds,
    const SideRuns& plain, const SideRuns& stamped, const PrivateXServer* server) {
    const ChildRun& throughPipeWire = plain.camlark;
    const ChildRun& timed = stamped.camlark;
    SideRuns runs;
    runs.camlark = throughPipeWire;
    runs.bare = RunOneSide("camlark", options, ModeArguments(mode), seconds + 120, {}, server);
    const ChildRun& direct = runs.bare;
    ComparisonTable table("preview through PipeWire against the same camera direct, "
        + Describe(mode) + ", " + Formatted(throughPipeWire.Figure("window_seconds"), 1)
        + " s measured");
    table.Fact("columns", "Camlark through PipeWire | Camlark on the same camera in its process");
    auto cpu = [&](const ChildRun& run) {
        double all = run.Figure("window_cpu_seconds") + run.Figure("window_working_cpu_seconds");
        if (server)
            all += run.Figure("window_x_server_cpu_seconds");
        return all;
    };
    table.Compare("frames painted", throughPipeWire.Figure("frames_painted"),
        direct.Figure("frames_painted"), 0);
    table.Compare(server ? "CPU per produced frame, all processes + X server, steady (ms)"
                         : "CPU per produced frame, all processes, steady (ms)",
        PerFrameMs(cpu(throughPipeWire), throughPipeWire.Figure("frames_produced")),
        PerFrameMs(cpu(direct), direct.Figure("frames_produced")), 2, "ratio <= 1.1");
    table.Compare("  of which Camlark's process (ms)",
        PerFrameMs(throughPipeWire.Figure("window_cpu_seconds"),
            throughPipeWire.Figure("frames_produced")),
        PerFrameMs(direct.Figure("window_cpu_seconds"), direct.Figure("frames_produced")), 2);
    AddPipeWireShares(table, throughPipeWire, direct);
    table.Compare("capture to paint, mean (ms), stamping producer", timed.Figure("latency_mean_ms"),
        direct.Figure("latency_mean_ms"), 1);
    table.Compare("capture to paint, max (ms), stamping producer", timed.Figure("latency_max_ms"),
        direct.Figure("latency_max_ms"), 1);
    PrintComparison(table, runs);
}

// Capture to paint through PipeWire, on the node of the stamping producer: both sides read the
// producer's capture time from each frame.
SideRuns CompareStampedLatency(const Options& options, const CameraMode& mode, double seconds,
    const std::vector<std::string>& environment, const PrivateXServer* server) {
    SideRuns runs = RunBothSides(options, ModeArguments(mode), seconds + 120, environment, server);
    const ChildRun& camlark = runs.camlark;
    const ChildRun& bare = runs.bare;
    ComparisonTable table("capture to paint through PipeWire, stamping producer, " + Describe(mode)
        + ", " + Formatted(camlark.Figure("window_seconds"), 1) + " s measured");
    table.Compare("frames the camera produced", camlark.Figure("frames_produced"),
        bare.Figure("frames_produced"), 0);
    table.Compare(
        "frames painted", camlark.Figure("frames_painted"), bare.Figure("frames_painted"), 0);
    AddLatencyRows(table, runs, "");
    PrintComparison(table, runs);
    return runs;
}

// With `timed` false the frames carry no capture time (PipeWire's plain producer) and the
// capture-to-paint rows are left out.
SideRuns Compare(const Options& options, const CameraMode& mode, double seconds,
    const std::vector<std::string>& environment, const PrivateXServer* server, bool timed = true) {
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
    if (options.Has("--pipewire"))
        AddPipeWireRows(table, runs);
    auto [first, bareFirst] = both("first_paint_seconds");
    table.Compare("process start to first painted frame (s)", first, bareFirst, 3);
    if (timed)
        AddLatencyRows(table, runs, x11Targets ? "Camlark < 16 ms" : periodText);
    else
        table.Fact("capture to paint", "the frames carry no capture time: see the stamped run");
    table.Compare("peak memory, ru_maxrss (MiB)", camlark.peakResidentKiB / 1024.0,
        bare.peakResidentKiB / 1024.0, 1, x11Targets ? "ratio <= 1.25" : "");
    PrintComparison(table, runs);
    return runs;
}

// Whether node `name` is listed (or, with `listed` false, gone) within 10 s.
bool WaitForNode(
    const camlark::test::PrivatePipeWire& pipewire, const std::string& name, bool listed = true) {
    for (int i = 0; i < 100; ++i) {
        if (pipewire.HasNode(name) == listed)
            return true;
        usleep(100000);
    }
    return false;
}

// This process offering `mode` as node `name`, once the daemon lists it; null, with the reason
// printed, when the node does not come.
std::unique_ptr<PipeWireCameraProducer> OfferCamera(const camlark::test::PrivatePipeWire& pipewire,
    const CameraMode& mode, const std::string& name, PipeWireCameraProducer::Stamps stamps) {
    auto producer
        = std::make_unique<PipeWireCameraProducer>(mode, name, "Bench PipeWire Camera", stamps);
    if (!producer->Start()) {
        std::printf("bench_preview: no PipeWire camera: %s\n", producer->error().c_str());
        return nullptr;
    }
    if (!WaitForNode(pipewire, name)) {
        std::printf("bench_preview: the daemon does not list node %s\n", name.c_str());
        return nullptr;
    }
    return producer;
}

// What a side reading node `name` is told: the node, whether its frames carry capture stamps, and
// the processes counted with it (this one, the producer, and PipeWire's daemons).
std::vector<std::string> PipeWireEnvironment(
    const camlark::test::PrivatePipeWire& pipewire, const std::string& name, bool stamped) {
    std::string working = std::to_string(getpid());
    for (pid_t pid : pipewire.DaemonProcesses())
        working.append(",").append(std::to_string(pid));
    return { "CAMLARK_BENCH_PIPEWIRE_NODE=" + name,
        std::string("CAMLARK_BENCH_PIPEWIRE_STAMPED=") + (stamped ? "1" : "0"),
        "CAMLARK_BENCH_WORKING_PROCESSES=" + working, "CAMLARK_VIRTUAL_CAMERAS=" };
}

// --pipewire: a PipeWire of the benchmark's own offers the camera as a node, which both sides
// read; this process is the node's producer, counted with the daemon and the session manager on
// both sides. The CPU is measured on a plain producer, as a camera's, and capture to paint after
// it on one that stamps each frame's capture time into it (a copy per frame more), each on a node
// of its own. Camlark on the same camera direct runs last, with no producer left.
void ComparePipeWire(
    const Options& options, const CameraMode& mode, double seconds, const PrivateXServer* server) {
    camlark::test::PrivatePipeWire pipewire;
    if (!pipewire.running()) {
        std::printf("bench_preview: no PipeWire: %s\n", pipewire.failure().c_str());
        return;
    }
    using Stamps = PipeWireCameraProducer::Stamps;
    SideRuns plain;
    SideRuns stamped;
    for (const auto& [name, stamps] : { std::pair { "bench_camera", Stamps::Plain },
             { "bench_camera_stamped", Stamps::Stamped } }) {
        auto producer = OfferCamera(pipewire, mode, name, stamps);
        if (!producer)
            return;
        const bool timed = stamps == Stamps::Stamped;
        std::printf("bench_preview: the camera through PipeWire, node %s (%s)\n", name,
            timed ? "capture to paint, stamping producer" : "CPU, plain producer");
        const std::vector<std::string> environment = PipeWireEnvironment(pipewire, name, timed);
        if (timed)
            stamped = CompareStampedLatency(options, mode, seconds, environment, server);
        else
            plain = Compare(options, mode, seconds, environment, server, false);
        producer.reset();
        WaitForNode(pipewire, name, false);
    }
    CompareWithDirect(options, mode, seconds, plain, stamped, server);
}

double Median(std::vector<double> values) {
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Fastest(const std::vector<double>& values) {
    return values.empty() ? NAN : *std::min_element(values.begin(), values.end());
}

// Camlark started again and again, taking turns: as it starts where no PipeWire daemon runs
// (CAMLARK_CAMERA_PATH unset: it looks for a daemon, and the camera portal on a session bus that
// is not there) and as it starts asked for V4L2 alone (PipeWire not asked at all). Each start
// previews a virtual camera until its first painted frame.
void CompareStartups(const Options& options) {
    const int starts = std::max(1, options.Integer("--starts", 9));
    const CameraMode mode = ModeOfSize(options, "1280x720");
    ScratchFolder runtime("bench-startup-runtime");
    chmod(runtime.path().c_str(), 0700); // as a login's runtime folder is
    const std::string camera = "name=Bench Camera,size=" + std::to_string(mode.width) + "x"
        + std::to_string(mode.height) + ",fps=" + std::to_string(mode.fps)
        + ",pattern=" + mode.pattern;
    const std::vector<std::string> common { "CAMLARK_VIRTUAL_CAMERAS=" + camera,
        "XDG_RUNTIME_DIR=" + runtime.path(), "PIPEWIRE_RUNTIME_DIR=" + runtime.path(),
        "PIPEWIRE_REMOTE=", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime.path() + "/no-bus" };
    std::vector<std::string> noDaemon = common;
    noDaemon.push_back("CAMLARK_CAMERA_PATH=auto");
    std::vector<std::string> v4l2 = common;
    v4l2.push_back("CAMLARK_CAMERA_PATH=v4l2");
    const std::vector<std::string> extra { "--seconds", "0", "--warm-up", "0" };
    std::vector<double> firsts;
    std::vector<double> v4l2Firsts;
    std::vector<double> cpus;
    std::vector<double> v4l2Cpus;
    SideRuns last;
    std::printf(
        "bench_preview: %d starts each, no PipeWire daemon against CAMLARK_CAMERA_PATH=v4l2\n",
        starts);
    for (int start = 0; start < starts; ++start) {
        last.bare = RunOneSide("camlark", options, extra, 120, v4l2);
        last.camlark = RunOneSide("camlark", options, extra, 120, noDaemon);
        if (!last.camlark.ok() || !last.bare.ok())
            break;
        firsts.push_back(last.camlark.Figure("first_paint_seconds"));
        v4l2Firsts.push_back(last.bare.Figure("first_paint_seconds"));
        cpus.push_back(last.camlark.cpuSeconds());
        v4l2Cpus.push_back(last.bare.cpuSeconds());
    }
    ComparisonTable table(
        "start-up, " + Describe(mode) + ", " + std::to_string(firsts.size()) + " starts each");
    table.Fact(
        "columns", "Camlark with no PipeWire daemon | Camlark with CAMLARK_CAMERA_PATH=v4l2");
    table.Compare("process start to first painted frame, median (s)", Median(firsts),
        Median(v4l2Firsts), 3, "ratio within noise of 1.0");
    table.Compare("process start to first painted frame, fastest (s)", Fastest(firsts),
        Fastest(v4l2Firsts), 3);
    table.Compare("CPU of the whole process, median (s)", Median(cpus), Median(v4l2Cpus), 3);
    PrintComparison(table, last);
}

// Each size the options ask for, or the emulated camera, previewed on both sides.
void ComparePreviews(const Options& options) {
    if (options.Has("--startup")) {
        CompareStartups(options);
        return;
    }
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
    std::optional<PrivateXServer> server;
    if (!StartXServerIfAsked(options, "bench_preview", server))
        return;
    if (server && options.Has("--window-manager")) {
        if (!server->StartWindowManager({ "openbox", "--sm-disable" })) {
            std::printf("bench_preview: %s\n", server->failure().c_str());
            return;
        }
        std::printf("bench_preview: openbox manages the screen\n");
    }
    std::printf(
        "bench_preview: %.0f s of preview per size, from %.1f s after the first painted frame\n",
        seconds, WarmUpSeconds(options));
    if (options.Has("--pipewire")) {
        ComparePipeWire(options, modes.front(), seconds, server ? &*server : nullptr);
        return;
    }
    for (const CameraMode& mode : modes)
        Compare(options, mode, seconds, environment, server ? &*server : nullptr);
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    return bench::RunBenchmark(
        argc, argv, { bench::RunCamlarkPreview, bench::RunBarePreview, bench::ComparePreviews });
}
