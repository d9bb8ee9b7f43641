/*
 * Keeps process-wide render counters (frames arrived, replaced and painted, first-paint time, mean
 * and maximum latency, last centre colour) under one mutex. Times are taken in seconds on the boot
 * clock, counted from the process's start. CountFrameArrived and CountFramePainted add to the
 * counters, CurrentRenderStatistics copies them, and ClearRenderStatistics resets them.
 */
#include "platform/media/gst/render_statistics.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace platform::media::gst {
namespace {

struct Counters {
    std::mutex lock;
    platform::testing::RenderStatistics statistics;
    // The running latency sum lets the mean be recomputed exactly on each paint.
    double latencySumMs = 0;
};

Counters& Shared() {
    static Counters counters;
    return counters;
}

// The boot clock counts from boot, as /proc's start time does, so the two can be subtracted.
double BootClockSeconds() {
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The process's start on the boot clock, from field 22 of /proc/self/stat (after the command name,
// which may hold blanks and parentheses, the fields count from the last ')').
double ProcessStartSeconds() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    size_t close = line.rfind(')');
    // When no start can be read, the current time is used, so elapsed time counts from the first
    // call instead.
    if (close == std::string::npos)
        return BootClockSeconds();
    // Skipping ") " makes the first word read field 3.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index == 22)
            return std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return BootClockSeconds();
}

} // namespace

double SecondsSinceProcessStart() {
    // The start is read once, on the first call.
    static const double start = ProcessStartSeconds();
    return BootClockSeconds() - start;
}

void CountFrameArrived(bool replacedUnpainted) {
    Counters& counters = Shared();
    std::lock_guard guard(counters.lock);
    ++counters.statistics.framesArrived;
    if (replacedUnpainted)
        ++counters.statistics.framesReplaced;
}

void CountFramePainted(double latencyMs, long centreColour) {
    double now = SecondsSinceProcessStart();
    Counters& counters = Shared();
    std::lock_guard guard(counters.lock);
    platform::testing::RenderStatistics& statistics = counters.statistics;
    // The first-paint time is set only on the first paint after start or after a clear.
    if (statistics.framesPainted == 0)
        statistics.firstPaintSeconds = now;
    ++statistics.framesPainted;
    counters.latencySumMs += latencyMs;
    // For example, latencies of 10 and 30 ms give a sum of 40 over 2 frames painted, so the mean
    // is 20 ms.
    statistics.meanLatencyMs
        = counters.latencySumMs / static_cast<double>(statistics.framesPainted);
    statistics.maxLatencyMs = std::max(statistics.maxLatencyMs, latencyMs);
    statistics.centreColour = centreColour;
}

platform::testing::RenderStatistics CurrentRenderStatistics() {
    Counters& counters = Shared();
    std::lock_guard guard(counters.lock);
    return counters.statistics;
}

void ClearRenderStatistics() {
    Counters& counters = Shared();
    std::lock_guard guard(counters.lock);
    counters.statistics = {};
    // The sum is cleared as well, so the mean starts again from the next paint.
    counters.latencySumMs = 0;
}

} // namespace platform::media::gst
