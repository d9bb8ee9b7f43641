#include "bench/support/x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bench/support/process_usage.h"

namespace bench {
namespace {

constexpr int kFirstDisplay = 90;
constexpr int kLastDisplay = 199;
constexpr double kStartSeconds = 10;

std::string SocketPath(int number) {
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

bool TakesConnections(int number) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string path = SocketPath(number);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

[[noreturn]] void ExecXvfb(int number) {
    // The server must not outlive a benchmark that is killed or crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, STDIN_FILENO);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    std::string display = ":" + std::to_string(number);
    execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "2560x1600x24", "-nolisten", "tcp",
        "-noreset", static_cast<char*>(nullptr));
    _exit(127);
}

// Waits for `pid` to end within `seconds`; kills it when it does not.
void EndProcess(pid_t pid, double seconds) {
    double deadline = BootClockSeconds() + seconds;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (BootClockSeconds() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        usleep(10000);
    }
}

} // namespace

XServer::XServer() {
    for (int number = kFirstDisplay; number <= kLastDisplay; ++number) {
        std::error_code ignored;
        if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock", ignored)
            || std::filesystem::exists(SocketPath(number), ignored))
            continue;
        if (StartOn(number) || !failure_.empty())
            return;
    }
    if (failure_.empty())
        failure_ = "no free display between :" + std::to_string(kFirstDisplay)
            + " and :" + std::to_string(kLastDisplay);
}

bool XServer::StartOn(int number) {
    pid_t child = fork();
    if (child == 0)
        ExecXvfb(number);
    if (child < 0) {
        failure_ = "cannot fork for Xvfb";
        return false;
    }
    double deadline = BootClockSeconds() + kStartSeconds;
    while (BootClockSeconds() < deadline) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            // Another server took the display first, or Xvfb is missing: try the next.
            failure_
                = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "Xvfb cannot be started" : "";
            return false;
        }
        if (TakesConnections(number)) {
            pid_ = child;
            number_ = number;
            failure_.clear();
            return true;
        }
        usleep(20000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    failure_ = "Xvfb took no connection in time";
    return false;
}

XServer::~XServer() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    EndProcess(pid_, 5);
}

double XServer::CpuSeconds() const {
    return pid_ > 0 ? ProcessCpuSeconds(pid_) : NAN;
}

std::vector<std::string> XServerEnvironment(const XServer& server, bool camlarkSide) {
    std::vector<std::string> variables { "DISPLAY=" + server.display() };
    if (camlarkSide)
        variables.push_back("QT_QPA_PLATFORM=xcb");
    return variables;
}

std::vector<std::string> XServerArguments(const XServer& server) {
    return { "--x-server-pid", std::to_string(server.pid()) };
}

bool StartXServerIfAsked(
    const Options& options, const char* program, std::optional<XServer>& server) {
    if (!options.Has("--x11"))
        return true;
    server.emplace();
    if (!server->running()) {
        std::printf("%s: no X server: %s\n", program, server->failure().c_str());
        return false;
    }
    std::printf("%s: both sides on Xvfb %s\n", program, server->display().c_str());
    return true;
}

double XServerCpuSeconds(const Options& options) {
    int pid = options.Integer("--x-server-pid", 0);
    return pid > 0 ? ProcessCpuSeconds(pid) : NAN;
}

} // namespace bench
