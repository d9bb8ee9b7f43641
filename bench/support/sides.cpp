/*
 * Starts each side of a benchmark as a child of this same executable, with the parent's arguments,
 * the caller's extras and "--side NAME", and returns what the child reported. The child runs on
 * Qt's offscreen platform unless a platform is already named. With a private X server, the side is
 * also given the display and the server's pid, and the server's CPU over the child's run is added
 * to its figures. The rest turns camera modes into options and back, and gives a benchmark a
 * temporary folder of its own.
 */
#include "bench/support/sides.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace bench {
namespace {

// Only the keys "script_failures" and "error", and any key that starts with "message_box", become
// rows. The rfind at position 0 is a prefix test. All other notes are left out.
void AddFailure(ComparisonTable& table, const std::string& side, const ChildRun& run) {
    if (!run.ok())
        table.Fact(side + " side failed", run.failure);
    for (const auto& [key, text] : run.notes) {
        if (key == "script_failures" || key == "error" || key.rfind("message_box", 0) == 0)
            table.Fact(side + " " + key, text);
    }
}

// A platform counts as named when either the child's own variables or the parent's environment
// give one. Only when neither does is offscreen added.
bool SetsPlatform(const std::vector<std::string>& variables) {
    for (const std::string& variable : variables) {
        if (variable.rfind("QT_QPA_PLATFORM=", 0) == 0)
            return true;
    }
    return std::getenv("QT_QPA_PLATFORM") != nullptr;
}

} // namespace

ChildRun RunOneSide(const std::string& side, const Options& options,
    const std::vector<std::string>& extra, double timeoutSeconds,
    const std::vector<std::string>& environment, const PrivateXServer* server) {
    std::vector<std::string> arguments { SelfExecutable() };
    arguments.insert(arguments.end(), options.arguments().begin(), options.arguments().end());
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back("--side");
    arguments.push_back(side);
    std::vector<std::string> variables = environment;
    if (server) {
        std::vector<std::string> more = XServerArguments(*server);
        arguments.insert(arguments.end(), more.begin(), more.end());
        more = XServerEnvironment(*server, side == "camlark");
        variables.insert(variables.end(), more.begin(), more.end());
    }
    if (!SetsPlatform(variables))
        variables.push_back("QT_QPA_PLATFORM=offscreen");
    // The other side's files must not still be on their way to the disk while this side writes.
    sync();
    // The server's CPU is read before and after the child, so the difference is what the server
    // spent while this side ran. For example, 3.2 s before and 5.0 s after gives 1.8 s. A server
    // that is not running reads NaN, which makes the figure NaN.
    double serverStart = server ? XServerCpuSeconds(*server) : 0;
    ChildRun run = RunChild(arguments, variables, timeoutSeconds);
    if (server)
        run.figures[kXServerWholeCpu] = XServerCpuSeconds(*server) - serverStart;
    return run;
}

SideRuns RunBothSides(const Options& options, const std::vector<std::string>& extra,
    double timeoutSeconds, const std::vector<std::string>& environment,
    const PrivateXServer* server) {
    SideRuns runs;
    // The bare side runs to its end before Camlark's starts, so the two never share the machine or
    // the X server.
    runs.bare = RunOneSide("bare", options, extra, timeoutSeconds, environment, server);
    runs.camlark = RunOneSide("camlark", options, extra, timeoutSeconds, environment, server);
    return runs;
}

void PrintComparison(ComparisonTable& table, const SideRuns& runs) {
    AddFailure(table, "Camlark", runs.camlark);
    AddFailure(table, "bare", runs.bare);
    table.Print();
}

CameraMode ModeFromOptions(const Options& options, const CameraMode& defaults) {
    CameraMode mode;
    mode.width = options.Integer("--width", defaults.width);
    mode.height = options.Integer("--height", defaults.height);
    mode.fps = options.Integer("--fps", defaults.fps);
    mode.pattern = options.Text("--pattern", defaults.pattern);
    mode.format = options.Text("--format", defaults.format);
    return mode;
}

CameraMode ModeOfSize(const Options& options, const std::string& size) {
    CameraMode mode = ModeFromOptions(options, {});
    // The size is parsed after --width and --height, so --size (or `size`) wins over them. With
    // --width 640 and no --size, the width is still 1920 from "1920x1080". A text that only partly
    // parses, such as "1280", changes only the fields sscanf reached.
    std::sscanf(options.Text("--size", size).c_str(), "%dx%d", &mode.width, &mode.height);
    return mode;
}

std::vector<std::string> ModeArguments(const CameraMode& mode) {
    // These option names match the ones ModeFromOptions reads, so a child given these arguments
    // rebuilds the same mode.
    return { "--width", std::to_string(mode.width), "--height", std::to_string(mode.height),
        "--fps", std::to_string(mode.fps), "--pattern", mode.pattern, "--format", mode.format };
}

std::string Describe(const CameraMode& mode) {
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + " at "
        + std::to_string(mode.fps) + " fps, " + mode.format + ", " + mode.pattern;
}

ScratchFolder::ScratchFolder(const std::string& name) {
    const char* root = std::getenv("TMPDIR");
    std::filesystem::path folder = root && *root ? root : "/tmp";
    // The pid in the name keeps concurrent runs apart. remove_all first clears anything an earlier
    // process with the same name and pid left behind; these calls throw on failure.
    folder /= "camlark-bench-" + name + "-" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    path_ = folder.string();
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code form is used so the destructor never throws.
    std::filesystem::remove_all(path_, ignored);
}

} // namespace bench
