// A PipeWire of a test's own: a private session bus, pipewire and wireplumber in a runtime folder
// of the test's, and camera nodes that gst-launch-1.0 provides, all ended with the test. While it
// lives this process reaches that PipeWire (XDG_RUNTIME_DIR, DBUS_SESSION_BUS_ADDRESS).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace camlark::test {

// A camera node: a live test pattern offered through pipewiresink mode=provide.
struct PipeWireCameraNode {
    std::string name; // node.name
    std::string description; // node.description
    std::string pattern = "smpte";
    int width = 1280;
    int height = 720;
    int fps = 30;
    std::string format = "YUY2";
    // Set: the node says it reads this V4L2 node, as PipeWire's own V4L2 nodes do (api.v4l2.path,
    // object.path "v4l2:<node>").
    std::optional<std::string> v4l2Node;
    // With v4l2Node: the producer reads that node itself (v4l2src), the V4L2 emulator preloaded
    // into it as into this process, as PipeWire's own V4L2 node reads the camera.
    bool readsV4l2Node = false;
};

class PrivatePipeWire {
public:
    // With `daemons` false only the session bus starts (no PipeWire at all).
    explicit PrivatePipeWire(bool daemons = true);
    ~PrivatePipeWire();
    PrivatePipeWire(const PrivatePipeWire&) = delete;
    PrivatePipeWire& operator=(const PrivatePipeWire&) = delete;

    // Whether the bus and the daemons asked for run; why not in `failure()`.
    bool running() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }
    const std::filesystem::path& runtimeFolder() const { return runtime_; }
    std::string busAddress() const;

    // Starts a node; true once the daemon lists it.
    bool AddCamera(const PipeWireCameraNode& node);
    // Makes a node of PipeWire's own test source, which offers RGB and UYVY at any size and rate
    // (ranges, as a camera that scales); true once the daemon lists it. It lasts as long as the
    // daemon.
    bool AddTestSourceCamera(const std::string& name, const std::string& description);
    // Ends the node's producer with `signal` (SIGTERM: it ends as a program ends; SIGKILL: it
    // dies); true once the daemon no longer lists it.
    bool RemoveCamera(const std::string& name, int signal = 15);
    // Ends pipewire and wireplumber as a daemon that dies does (with the camera producers, whose
    // nodes go with it) and starts them again; true once the new session manager runs.
    bool RestartDaemons();
    // Starts another program reading `frames` frames of node `name` (pipewiresrc ! fakesink).
    pid_t StartConsumer(const std::string& name, int frames);
    // Whether a consumer from StartConsumer ended by itself with every frame read, within
    // `timeoutMs`.
    bool ConsumerFinished(pid_t consumer, int timeoutMs);
    // Starts `arguments` with this PipeWire's environment, its output into the runtime folder;
    // this process's preloaded libraries stay out of it unless `preloaded`.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& logName,
        bool preloaded = false);
    // Ends a program from Start.
    static void Stop(pid_t pid, int signal = 15);
    // Starts a camera portal on this session bus that grants the cameras (OpenPipeWireRemote then
    // returns a new connection to this daemon) or refuses them; true once it owns its name.
    bool StartCameraPortal(bool grant);
    // Starts a camera portal on this session bus that takes each request for the cameras and
    // never answers it; true once it owns its name.
    bool StartSilentCameraPortal();
    // Whether the camera portal has taken a request for the cameras, within five seconds.
    bool WaitUntilPortalAsked() const;
    // Stops the daemon with SIGSTOP: its socket still takes connections, and nothing answers
    // them. It goes on (SIGCONT) when it is ended.
    void StopDaemon();
    // The daemon and the session manager, while they run.
    std::vector<pid_t> DaemonProcesses() const;
    // The daemon's socket.
    std::string socketPath() const { return (runtime_ / "pipewire-0").string(); }
    // Whether pw-cli lists a node called `name`.
    bool HasNode(const std::string& name) const;
    // The environment of a child of this PipeWire.
    std::map<std::string, std::string> Environment() const;

private:
    bool StartDaemons();
    bool StartPortal(const char* answer);
    // Whether the log of a program from Start holds `text`.
    bool LogHas(const std::string& logName, const std::string& text) const;
    bool WaitUntil(int timeoutMs, const std::function<bool()>& ready) const;
    bool HasClient(const std::string& applicationName) const;
    std::string Listing(const char* kind) const;

    std::filesystem::path runtime_;
    std::string failure_;
    std::vector<pid_t> daemons_; // in the order they started
    std::map<std::string, std::pair<pid_t, PipeWireCameraNode>> cameras_; // by node.name
    std::vector<pid_t> others_;
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace camlark::test
