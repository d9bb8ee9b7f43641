// Watches Camlark's renderer from a thread of its own and notes when it first painted a frame of
// an expected colour: the first frame of the camera switched to.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace bench {

class PaintWatch {
public:
    PaintWatch();
    ~PaintWatch();
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    // From now on, look for a painted frame whose centre is `colour` (0xRRGGBB, near enough).
    void Expect(long colour);
    // The boot-clock second at which it was first seen since Expect, or -1.
    double seenAt() const;

private:
    void Watch();

    // The colour looked for and when it was seen; each Expect starts a new generation, so that a
    // look begun for the previous colour cannot count for the new one.
    mutable std::mutex lock_;
    long expected_ = -1;
    long generation_ = 0;
    double seenAt_ = -1;
    std::atomic<bool> stop_ { false };
    std::thread thread_;
};

// Whether `colour` is near `expected`, channel by channel, as conversion to and from YUV leaves it.
bool NearColour(long colour, long expected);

} // namespace bench
