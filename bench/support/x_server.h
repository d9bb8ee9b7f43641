// The private X server of a benchmark's --x11 mode: one Xvfb that the parent starts and both sides
// draw on, so that what the X server spends on painting is counted on each side.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bench/support/options.h"
#include "platform/testing/private_x_server.h"

namespace bench {

using platform::testing::PrivateXServer;

// The size of the benchmarks' screen, room for a scaled window of any camera they run.
constexpr const char* kXServerScreen = "2560x1600x24";

// The CPU time (user + system) `server` has used so far.
double XServerCpuSeconds(const PrivateXServer& server);

// What a side run on `server` needs in its environment: the display and, for Camlark's side, Qt's
// X11 platform.
std::vector<std::string> XServerEnvironment(const PrivateXServer& server, bool camlarkSide);
// The options that tell a side the server's process ("--x-server-pid N").
std::vector<std::string> XServerArguments(const PrivateXServer& server);

// In a benchmark's parent: starts the server into `server` when the options ask for --x11, and says
// on which display. False, with the reason printed under `program`'s name, when it was asked for
// and did not start.
bool StartXServerIfAsked(
    const Options& options, const char* program, std::optional<PrivateXServer>& server);

// In a side: the CPU time the X server named by --x-server-pid has used so far; NaN without one.
double XServerCpuSeconds(const Options& options);

} // namespace bench
