// The sizes and rates offered from a V4L2 range (stepwise or continuous): its ends and the common
// values inside that the range's steps reach. Pure arithmetic over what the driver reports.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/media/v4l2/v4l2_modes.h"

namespace platform::media {

struct SizeRange {
    uint32_t minWidth = 0;
    uint32_t maxWidth = 0;
    uint32_t stepWidth = 1; // 0 or 1: any width (continuous)
    uint32_t minHeight = 0;
    uint32_t maxHeight = 0;
    uint32_t stepHeight = 1;
};

// Largest first: the range's largest size, the common sizes it holds, its smallest.
std::vector<std::pair<int, int>> SizesInRange(const SizeRange& range);

// Fastest first: the range's shortest interval, the common rates (60, 50, 30, 25, 24, 20, 15, 10,
// 5 and 1 frames a second) inside it that its step reaches, and its longest interval.
std::vector<FrameInterval> IntervalsInRange(
    const FrameInterval& shortest, const FrameInterval& longest, const FrameInterval& step);

} // namespace platform::media
