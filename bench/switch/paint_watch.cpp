/*
 * Finds when Camlark's renderer first painted a frame of an expected colour. A thread of its own
 * polls the render statistics every half millisecond. It looks only at frames it has not seen
 * before, and stores the boot-clock time of the first one whose centre is near the expected
 * colour. Expect and seenAt are called from other threads and share the colour, the time and a
 * generation counter under lock_.
 */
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
        // Each 8-bit channel may differ by up to 32. For example, 0xF01010 is near 0xFF0000, since
        // every channel is within 16. A negative colour never matches.
        if (std::labs(a - b) > 32)
            return false;
    }
    return true;
}

// thread_ is declared last, so every other member is already initialised when the thread starts.
PaintWatch::PaintWatch() : thread_([this] { Watch(); }) { }

PaintWatch::~PaintWatch() {
    stop_ = true;
    // The thread sees stop_ within one polling interval, so the join is short.
    thread_.join();
}

void PaintWatch::Expect(long colour) {
    std::lock_guard guard(lock_);
    expected_ = colour;
    seenAt_ = -1;
    ++generation_;
}

double PaintWatch::seenAt() const {
    std::lock_guard guard(lock_);
    return seenAt_;
}

void PaintWatch::Watch() {
    long painted = -1;
    while (!stop_) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        long expected = -1;
        long generation = 0;
        {
            std::lock_guard guard(lock_);
            // The continue leaves the braces and releases the lock. There is nothing to look for
            // until Expect is called, and nothing more once a match is stored.
            if (expected_ < 0 || seenAt_ >= 0)
                continue;
            expected = expected_;
            generation = generation_;
        }
        platform::testing::RenderStatistics statistics = platform::testing::GetRenderStatistics();
        // framesPainted changing is what marks a new frame. It is recorded even when the colour
        // does not match, so the same frame is not checked twice.
        if (statistics.framesPainted == painted)
            continue;
        painted = statistics.framesPainted;
        if (!NearColour(statistics.centreColour, expected))
            continue;
        std::lock_guard guard(lock_);
        // An Expect made while the lock was released bumps the generation. A match found for the
        // old colour is then dropped.
        if (generation == generation_)
            seenAt_ = BootClockSeconds();
    }
}

} // namespace bench
