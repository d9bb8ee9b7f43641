#include "tests/support/private_pipewire.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace camlark::test {
namespace fs = std::filesystem;

namespace {

constexpr const char* kVariables[] = { "XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR",
    "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "PIPEWIRE_REMOTE" };

bool Exists(const char* program) {
    return access(program, X_OK) == 0;
}

// gst-launch parses its arguments again: a value with blanks is quoted for that second parse.
// PipeWire pauses a node that no program reads. A pipewiresink paused so gets none of its buffers
// back, and its test source waits for one until the node is suspended five seconds later: a
// reader that comes in between (a graph run again after Capture › Stop) gets no frames. The
// node is not paused.
std::string StreamProperties(const PipeWireCameraNode& node) {
    std::string properties = "props,media.class=Video/Source,media.role=Camera,node.name="
        + node.name + ",node.description=\"" + node.description + "\",node.pause-on-idle=false";
    if (node.v4l2Node) {
        properties
            += ",api.v4l2.path=" + *node.v4l2Node + ",object.path=\"v4l2:" + *node.v4l2Node + "\"";
    }
    return "stream-properties=\"" + properties + "\"";
}

// The one format a node offers; pipewiresrc stays paused until it is told it.
std::string CapsOf(const PipeWireCameraNode& node) {
    return "video/x-raw,format=" + node.format + ",width=" + std::to_string(node.width) + ",height="
        + std::to_string(node.height) + ",framerate=" + std::to_string(node.fps) + "/1";
}

} // namespace

PrivatePipeWire::PrivatePipeWire(bool daemons) {
    char pattern[] = "/tmp/camlark-pipewire-XXXXXX";
    if (!mkdtemp(pattern)) {
        failure_ = "no runtime folder";
        return;
    }
    runtime_ = pattern;
    for (const char* name : kVariables) {
        const char* value = std::getenv(name);
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    for (const auto& [name, value] : Environment())
        setenv(name.c_str(), value.c_str(), 1);
    unsetenv("PIPEWIRE_REMOTE");
    const bool present = Exists("/usr/bin/dbus-daemon")
        && (!daemons || (Exists("/usr/bin/pipewire") && Exists("/usr/bin/wireplumber")));
    if (!present) {
        failure_ = "dbus-daemon, pipewire or wireplumber is not installed";
        return;
    }
    daemons_.push_back(Start({ "/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--address=unix:path=" + (runtime_ / "bus").string() },
        "dbus.log"));
    if (!WaitUntil(5000, [&] { return fs::exists(runtime_ / "bus"); })) {
        failure_ = "the session bus did not start";
        return;
    }
    if (daemons)
        StartDaemons();
}

bool PrivatePipeWire::StartDaemons() {
    daemons_.push_back(Start({ "/usr/bin/pipewire" }, "pipewire.log"));
    if (!WaitUntil(5000, [&] { return fs::exists(runtime_ / "pipewire-0"); })) {
        failure_ = "pipewire did not start";
        return false;
    }
    daemons_.push_back(Start({ "/usr/bin/wireplumber" }, "wireplumber.log"));
    if (!WaitUntil(10000, [&] { return HasClient("WirePlumber"); })) {
        failure_ = "wireplumber did not start";
        return false;
    }
    return true;
}

bool PrivatePipeWire::RestartDaemons() {
    if (daemons_.size() != 3)
        return false;
    Stop(daemons_[2], SIGKILL);
    Stop(daemons_[1], SIGKILL);
    daemons_.resize(1);
    for (const auto& [name, camera] : cameras_)
        Stop(camera.first, SIGKILL);
    cameras_.clear();
    // A daemon that dies leaves its socket behind; the new one takes its place.
    std::error_code error;
    fs::remove(runtime_ / "pipewire-0", error);
    fs::remove(runtime_ / "pipewire-0.lock", error);
    return StartDaemons();
}

PrivatePipeWire::~PrivatePipeWire() {
    for (pid_t pid : others_)
        Stop(pid, SIGKILL);
    for (const auto& [name, camera] : cameras_)
        Stop(camera.first, SIGKILL);
    for (auto pid = daemons_.rbegin(); pid != daemons_.rend(); ++pid)
        Stop(*pid);
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    if (!runtime_.empty()) {
        std::error_code error;
        fs::remove_all(runtime_, error);
    }
}

std::string PrivatePipeWire::busAddress() const {
    return "unix:path=" + (runtime_ / "bus").string();
}

std::map<std::string, std::string> PrivatePipeWire::Environment() const {
    return { { "XDG_RUNTIME_DIR", runtime_.string() },
        { "PIPEWIRE_RUNTIME_DIR", runtime_.string() }, { "DBUS_SESSION_BUS_ADDRESS", busAddress() },
        { "XDG_CONFIG_HOME", (runtime_ / "config").string() },
        { "XDG_STATE_HOME", (runtime_ / "state").string() } };
}

pid_t PrivatePipeWire::Start(
    const std::vector<std::string>& arguments, const std::string& logName, bool preloaded) {
    // The children are not Camlark: the test's preloaded libraries stay out of them.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        if (preloaded || std::string(*variable).rfind("LD_PRELOAD=", 0) != 0)
            variables.emplace_back(*variable);
    }
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string log = (runtime_ / logName).string();
    // A test that crashes or times out ends its PipeWire with it.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        const int input = open("/dev/null", O_RDONLY);
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        execve(argv[0], argv.data(), environment.data());
        _exit(127);
    }
    return pid;
}

void PrivatePipeWire::StopDaemon() {
    if (daemons_.size() > 1)
        kill(daemons_[1], SIGSTOP);
}

void PrivatePipeWire::Stop(pid_t pid, int signal) {
    if (pid <= 0)
        return;
    kill(pid, signal);
    kill(pid, SIGCONT); // a stopped program ends too
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool PrivatePipeWire::WaitUntil(int timeoutMs, const std::function<bool()>& ready) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string PrivatePipeWire::Listing(const char* kind) const {
    std::string command = std::string("/usr/bin/pw-cli ls ") + kind + " 2>/dev/null";
    std::string text;
    FILE* output = popen(command.c_str(), "r");
    if (!output)
        return text;
    std::array<char, 4096> chunk {};
    size_t read;
    while ((read = fread(chunk.data(), 1, chunk.size(), output)) > 0)
        text.append(chunk.data(), read);
    pclose(output);
    return text;
}

std::vector<pid_t> PrivatePipeWire::DaemonProcesses() const {
    if (daemons_.size() != 3)
        return {};
    return { daemons_[1], daemons_[2] };
}

bool PrivatePipeWire::HasClient(const std::string& applicationName) const {
    return Listing("Client").find("application.name = \"" + applicationName + "\"")
        != std::string::npos;
}

bool PrivatePipeWire::HasNode(const std::string& name) const {
    return Listing("Node").find("node.name = \"" + name + "\"") != std::string::npos;
}

// The leaky queue keeps the test pattern from blocking in pipewiresink while no program reads the
// node: without it, a node whose readers came and went soon stops sending.
//
// pipewiresink tells PipeWire the size of its buffers only when its first frame arrives: a reader
// that links before then gets buffers of no size, and the producer crashes on its first frame. A
// camera's first frame comes late, so a producer that reads one is reported (identity, gst-launch
// -v) and waited for until its first frame has passed.
bool PrivatePipeWire::AddCamera(const PipeWireCameraNode& node) {
    const bool fromV4l2 = node.readsV4l2Node && node.v4l2Node;
    std::vector<std::string> arguments { "/usr/bin/gst-launch-1.0" };
    if (fromV4l2)
        arguments.insert(arguments.end(),
            { "-v", "v4l2src", "device=" + *node.v4l2Node, "!", "identity", "silent=false" });
    else
        arguments.insert(
            arguments.end(), { "videotestsrc", "pattern=" + node.pattern, "is-live=true" });
    arguments.insert(arguments.end(),
        { "!", CapsOf(node), "!", "queue", "leaky=downstream", "max-size-buffers=2", "!",
            "pipewiresink", "mode=provide", StreamProperties(node) });
    const std::string logName = "camera-" + node.name + ".log";
    pid_t pid = Start(arguments, logName, fromV4l2);
    if (pid <= 0)
        return false;
    cameras_[node.name] = { pid, node };
    if (fromV4l2 && !WaitUntil(10000, [&] { return LogHas(logName, "last-message = chain"); }))
        return false;
    return WaitUntil(10000, [&] { return HasNode(node.name); });
}

bool PrivatePipeWire::LogHas(const std::string& logName, const std::string& text) const {
    std::ifstream log(runtime_ / logName);
    const std::string written { std::istreambuf_iterator<char>(log), {} };
    return written.find(text) != std::string::npos;
}

bool PrivatePipeWire::AddTestSourceCamera(const std::string& name, const std::string& description) {
    // The daemon's configuration does not map the test source's factory to its library.
    const pid_t pid = Start({ "/usr/bin/pw-cli", "create-node", "adapter",
                                "{ factory.name=videotestsrc "
                                "library.name=videotestsrc/libspa-videotestsrc node.name="
                                    + name + " node.description=\"" + description
                                    + "\" media.class=Video/Source media.role=Camera "
                                      "object.linger=true }" },
        "camera-" + name + ".log");
    if (pid <= 0)
        return false;
    int status = 0;
    if (!WaitUntil(10000, [&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        Stop(pid, SIGKILL);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0
        && WaitUntil(10000, [&] { return HasNode(name); });
}

bool PrivatePipeWire::RemoveCamera(const std::string& name, int signal) {
    auto camera = cameras_.find(name);
    if (camera == cameras_.end())
        return false;
    Stop(camera->second.first, signal);
    cameras_.erase(camera);
    return WaitUntil(10000, [&] { return !HasNode(name); });
}

pid_t PrivatePipeWire::StartConsumer(const std::string& name, int frames) {
    auto camera = cameras_.find(name);
    if (camera == cameras_.end())
        return -1;
    pid_t pid = Start({ "/usr/bin/gst-launch-1.0", "pipewiresrc", "target-object=" + name,
                          "num-buffers=" + std::to_string(frames), "!",
                          CapsOf(camera->second.second), "!", "fakesink" },
        "consumer-" + name + ".log");
    if (pid > 0)
        others_.push_back(pid);
    return pid;
}

bool PrivatePipeWire::ConsumerFinished(pid_t consumer, int timeoutMs) {
    int status = 0;
    const bool ended
        = WaitUntil(timeoutMs, [&] { return waitpid(consumer, &status, WNOHANG) == consumer; });
    if (!ended)
        return false;
    others_.erase(std::remove(others_.begin(), others_.end(), consumer), others_.end());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace camlark::test

namespace camlark::test {

bool PrivatePipeWire::StartCameraPortal(bool grant) {
    return StartPortal(grant ? "grant" : "refuse");
}

bool PrivatePipeWire::StartSilentCameraPortal() {
    return StartPortal("never");
}

bool PrivatePipeWire::WaitUntilPortalAsked() const {
    return WaitUntil(5000, [&] { return LogHas("portal.log", "AccessCamera\n"); });
}

bool PrivatePipeWire::StartPortal(const char* answer) {
    const fs::path ready = runtime_ / "portal.ready";
    pid_t pid
        = Start({ FAKE_CAMERA_PORTAL_PATH, answer, socketPath(), ready.string() }, "portal.log");
    if (pid <= 0)
        return false;
    others_.push_back(pid);
    return WaitUntil(5000, [&] { return fs::exists(ready); });
}

} // namespace camlark::test
