/*
 * Carries the private X server between a benchmark's parent and its sides. The parent passes a
 * side the display through its environment and the server's pid through "--x-server-pid". The side
 * reads that pid back to measure the server's CPU itself. Without a server, CPU readings are NaN,
 * so the figures show as missing rather than zero.
 */
#include "bench/support/x_server.h"

#include <cmath>
#include <cstdio>

#include "bench/support/process_usage.h"

namespace bench {

double XServerCpuSeconds(const PrivateXServer& server) {
    return server.running() ? ProcessCpuSeconds(server.pid()) : NAN;
}

std::vector<std::string> XServerEnvironment(const PrivateXServer& server, bool camlarkSide) {
    std::vector<std::string> variables { "DISPLAY=" + server.display() };
    if (camlarkSide)
        variables.push_back("QT_QPA_PLATFORM=xcb");
    return variables;
}

std::vector<std::string> XServerArguments(const PrivateXServer& server) {
    return { "--x-server-pid", std::to_string(server.pid()) };
}

bool StartXServerIfAsked(
    const Options& options, const char* program, std::optional<PrivateXServer>& server) {
    // Returning true here and after a successful start means the caller stops only when a
    // requested server failed to come up.
    if (!options.Has("--x11"))
        return true;
    server.emplace(kXServerScreen);
    if (!server->running()) {
        std::printf("%s: no X server: %s\n", program, server->failure().c_str());
        return false;
    }
    std::printf("%s: both sides on Xvfb %s\n", program, server->display().c_str());
    return true;
}

double XServerCpuSeconds(const Options& options) {
    int pid = options.Integer("--x-server-pid", 0);
    // A missing or non-positive --x-server-pid gives NaN.
    return pid > 0 ? ProcessCpuSeconds(pid) : NAN;
}

} // namespace bench
