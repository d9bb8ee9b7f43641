// The private X server of a benchmark's --x11 mode: one Xvfb that the parent starts and both sides
// draw on, so that what the X server spends on painting is counted on each side.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "bench/support/options.h"

namespace bench {

class XServer {
public:
    // Starts Xvfb on the first free display from :90 on, and waits until it takes connections.
    XServer();
    // Stops the server; it also ends by itself if this process dies first.
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return pid_ > 0; }
    // Why it did not start; empty once running.
    const std::string& failure() const { return failure_; }
    // ":90" and so on.
    std::string display() const { return ":" + std::to_string(number_); }
    pid_t pid() const { return pid_; }
    // The CPU time (user + system) the server has used so far.
    double CpuSeconds() const;

private:
    bool StartOn(int number);

    pid_t pid_ = -1;
    int number_ = -1;
    std::string failure_;
};

// What a side run on `server` needs in its environment: the display and, for Camlark's side, Qt's
// X11 platform.
std::vector<std::string> XServerEnvironment(const XServer& server, bool camlarkSide);
// The options that tell a side the server's process ("--x-server-pid N").
std::vector<std::string> XServerArguments(const XServer& server);

// In a benchmark's parent: starts the server into `server` when the options ask for --x11, and says
// on which display. False, with the reason printed under `program`'s name, when it was asked for
// and did not start.
bool StartXServerIfAsked(
    const Options& options, const char* program, std::optional<XServer>& server);

// In a side: the CPU time the X server named by --x-server-pid has used so far; NaN without one.
double XServerCpuSeconds(const Options& options);

} // namespace bench
