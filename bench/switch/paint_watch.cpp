#include "bench/switch/paint_watch.h"

#include <chrono>
#include <cstdlib>

#include "bench/support/process_usage.h"
#include "platform/testing/virtual_cameras.h"

namespace bench {

bool NearColour(long colour, long expected) {
    if (colour < 0)
        return false;
    for (int shift : { 0, 8, 16 }) {
        long a = (colour >> shift) & 0xFF;
        long b = (expected >> shift) & 0xFF;
        if (std::labs(a - b) > 32)
            return false;
    }
    return true;
}

PaintWatch::PaintWatch() : thread_([this] { Watch(); }) { }

PaintWatch::~PaintWatch() {
    stop_ = true;
    thread_.join();
}

void PaintWatch::Expect(long colour) {
    seenAt_ = -1;
    expected_ = colour;
}

void PaintWatch::Watch() {
    long painted = -1;
    while (!stop_) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        long expected = expected_.load();
        if (expected < 0 || seenAt_.load() >= 0)
            continue;
        platform::testing::RenderStatistics statistics = platform::testing::GetRenderStatistics();
        if (statistics.framesPainted == painted)
            continue;
        painted = statistics.framesPainted;
        if (NearColour(statistics.centreColour, expected))
            seenAt_ = BootClockSeconds();
    }
}

} // namespace bench
