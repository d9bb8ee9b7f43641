// A benchmark's parent (see benchmark_main.h) starts its sides, one after the other, as children of
// its own executable, so that each is measured alike from outside, and prints what they measured.
#pragma once

#include <string>
#include <vector>

#include "bench/support/camera_mode.h"
#include "bench/support/child_process.h"
#include "bench/support/comparison_table.h"
#include "bench/support/options.h"
#include "bench/support/x_server.h"

namespace bench {

struct SideRuns {
    ChildRun camlark;
    ChildRun bare;
};

// The figure the parent adds to a side run on an X server: the server's CPU over the whole child.
inline constexpr const char* kXServerWholeCpu = "x_server_whole_cpu_seconds";

// Runs side `side` ("camlark" or "bare") with this program's arguments plus `extra`, on Qt's
// offscreen platform unless QT_QPA_PLATFORM says otherwise; killed after `timeoutSeconds`. With a
// `server`, the side runs on it (Camlark's on Qt's X11 platform), is told its process, and the
// server's CPU from the child's start to its end is added to the side's figures.
ChildRun RunOneSide(const std::string& side, const Options& options,
    const std::vector<std::string>& extra, double timeoutSeconds,
    const std::vector<std::string>& environment = {}, const PrivateXServer* server = nullptr);

// Runs the bare side and then Camlark's as RunOneSide does.
SideRuns RunBothSides(const Options& options, const std::vector<std::string>& extra,
    double timeoutSeconds, const std::vector<std::string>& environment = {},
    const PrivateXServer* server = nullptr);

// Prints `table` with a row added for each side that did not end well, and for each note a side
// left about failed steps.
void PrintComparison(ComparisonTable& table, const SideRuns& runs);

// The camera both sides use: --width, --height, --fps, --pattern and --format over `defaults`.
CameraMode ModeFromOptions(const Options& options, const CameraMode& defaults);
// The camera the options give, of the size --size gives ("1920x1080"), or `size` without it.
CameraMode ModeOfSize(const Options& options, const std::string& size);
// The options that give `mode` to a child.
std::vector<std::string> ModeArguments(const CameraMode& mode);
// "1920x1080 at 30 fps, YUY2, smpte".
std::string Describe(const CameraMode& mode);

// A folder of its own for files a benchmark writes, under $TMPDIR or /tmp; removed with its
// contents when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace bench
