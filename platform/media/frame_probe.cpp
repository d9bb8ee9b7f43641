#include "platform/media/render_statistics.h"

#include "platform/system/process_clock.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace platform::media {
namespace {

struct Counters {
    std::mutex lock;
    RenderStatistics statistics;
    double latencySumMs = 0;
};

Counters& Shared() {
    static Counters counters;
    return counters;
}

} // namespace

void CountFrameArrived(bool replacedUnpainted) {
    Counters& counters = Shared();
    std::lock_guard guard(counters.lock);
    ++counters.statistics.framesArrived;
    if (replacedUnpainted)
        ++counters.statistics.framesReplaced;
}

void CountFramePainted(double latencyMs, long centreColour) {
    double now = platform::system::SecondsSinceProcessStart();
    Counters& counters = Shared();
    std::lock_guard guard(counters.lock);
    RenderStatistics& statistics = counters.statistics;
    if (statistics.framesPainted == 0)
        statistics.firstPaintSeconds = now;
    ++statistics.framesPainted;
    counters.latencySumMs += latencyMs;
    statistics.meanLatencyMs
        = counters.latencySumMs / static_cast<double>(statistics.framesPainted);
    statistics.maxLatencyMs = std::max(statistics.maxLatencyMs, latencyMs);
    statistics.centreColour = centreColour;
}

long CentreColourOf(const unsigned char* pixels, int width, int height, int stride) {
    const unsigned char* pixel = pixels + static_cast<ptrdiff_t>(height / 2) * stride
        + static_cast<ptrdiff_t>(width / 2) * 4;
    return (long(pixel[2]) << 16) | (long(pixel[1]) << 8) | long(pixel[0]);
}

RenderStatistics CurrentRenderStatistics() {
    Counters& counters = Shared();
    std::lock_guard guard(counters.lock);
    return counters.statistics;
}

void ClearRenderStatistics() {
    Counters& counters = Shared();
    std::lock_guard guard(counters.lock);
    counters.statistics = {};
    counters.latencySumMs = 0;
}

} // namespace platform::media
