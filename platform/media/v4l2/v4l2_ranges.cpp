/*
 * Expands a driver's size or interval range into a short list of concrete choices. The list holds
 * the range's two ends plus the entries of fixed tables of common sizes and rates that the range's
 * steps land on. Both expansions use a local add that drops duplicates and unusable entries, so
 * the ends may coincide with common values. Intervals are compared by cross-multiplying in 64
 * bits.
 */
#include "platform/media/v4l2/v4l2_ranges.h"

#include <algorithm>
#include <array>

namespace platform::media {
namespace {

// Ordered largest first, an order SizesInRange keeps.
constexpr std::array<std::pair<int, int>, 13> kCommonSizes = { { { 3840, 2160 }, { 2560, 1440 },
    { 1920, 1080 }, { 1600, 1200 }, { 1280, 960 }, { 1280, 720 }, { 1024, 768 }, { 800, 600 },
    { 640, 480 }, { 352, 288 }, { 320, 240 }, { 176, 144 }, { 160, 120 } } };

constexpr std::array<uint32_t, 10> kCommonRates = { 60, 50, 30, 25, 24, 20, 15, 10, 5, 1 };

bool Reaches(uint32_t value, uint32_t low, uint32_t high, uint32_t step) {
    // A step of 0 or 1 accepts every value in range; otherwise the value must be low plus a whole
    // number of steps. From 320 with step 16, 640 passes and 650 does not.
    return value >= low && value <= high && (step <= 1 || (value - low) % step == 0);
}

// a < b as times per frame.
bool IsShorter(const FrameInterval& a, const FrameInterval& b) {
    return uint64_t { a.numerator } * b.denominator < uint64_t { b.numerator } * a.denominator;
}

bool IsSameInterval(const FrameInterval& a, const FrameInterval& b) {
    return uint64_t { a.numerator } * b.denominator == uint64_t { b.numerator } * a.denominator;
}

// Whether 1/rate seconds lies in [shortest, longest] and is shortest plus a whole number of steps.
bool ReachesRate(uint32_t rate, const FrameInterval& shortest, const FrameInterval& longest,
    const FrameInterval& step) {
    const FrameInterval interval { 1, rate };
    if (IsShorter(interval, shortest) || IsShorter(longest, interval))
        return false;
    if (!step.IsKnown())
        return true;
    // (1/rate - sn/sd) / (pn/pd) = (sd - rate*sn) * pd / (rate * sd * pn) must be whole.
    const uint64_t above
        = uint64_t { shortest.denominator } - uint64_t { rate } * shortest.numerator;
    // `above` is never negative: the check above ensures 1/rate is no shorter than shortest, so sd
    // >= rate*sn.
    const uint64_t dividend = above * step.denominator;
    const uint64_t divisor = uint64_t { rate } * shortest.denominator * step.numerator;
    // Example: shortest 1/60, step 1/60, rate 30 gives above 30, dividend 1800 and divisor 1800,
    // so it is reached. Rate 25 gives 2100 against 1500, so it is not.
    return divisor != 0 && dividend % divisor == 0;
}

} // namespace

std::vector<std::pair<int, int>> SizesInRange(const SizeRange& range) {
    std::vector<std::pair<int, int>> sizes;
    const auto add = [&](uint32_t width, uint32_t height) {
        const std::pair<int, int> size { int(width), int(height) };
        // Zero sides and sizes already listed are dropped.
        if (width > 0 && height > 0 && std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back(size);
    };
    // Example: continuous 320x240 to 1280x720 gives 1280x720, 800x600, 640x480, 352x288, 320x240;
    // 1024x768 and 1280x960 are too tall, and the minimum repeats 320x240.
    add(range.maxWidth, range.maxHeight);
    for (const auto& [width, height] : kCommonSizes) {
        if (Reaches(uint32_t(width), range.minWidth, range.maxWidth, range.stepWidth)
            && Reaches(uint32_t(height), range.minHeight, range.maxHeight, range.stepHeight))
            add(uint32_t(width), uint32_t(height));
    }
    add(range.minWidth, range.minHeight);
    return sizes;
}

std::vector<FrameInterval> IntervalsInRange(
    const FrameInterval& shortest, const FrameInterval& longest, const FrameInterval& step) {
    std::vector<FrameInterval> intervals;
    const auto add = [&](const FrameInterval& interval) {
        if (!interval.IsKnown())
            return;
        for (const FrameInterval& known : intervals) {
            // Equal as fractions, so 2/60 counts as a repeat of 1/30.
            if (IsSameInterval(known, interval))
                return;
        }
        intervals.push_back(interval);
    };
    add(shortest);
    for (uint32_t rate : kCommonRates) {
        if (ReachesRate(rate, shortest, longest, step))
            add({ 1, rate });
    }
    add(longest);
    return intervals;
}

} // namespace platform::media
