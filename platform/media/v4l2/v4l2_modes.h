// The pure half of reading a V4L2 camera: the rule that picks the mode to capture from what the
// driver offers, and the check that an MJPEG frame came whole. The ioctls live in v4l2_query.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/camera_list.h"
#include "platform/media/pixel_formats.h"

namespace platform::media {

// A time per frame as V4L2 gives it: `numerator`/`denominator` seconds.
struct FrameInterval {
    uint32_t numerator = 0;
    uint32_t denominator = 0;
    bool IsKnown() const { return numerator > 0 && denominator > 0; }
};

// One format, size and rate a driver offers.
struct V4l2Offer {
    uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    FrameInterval interval;
};

// The format the driver is set to now.
struct V4l2Current {
    uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    FrameInterval interval; // unknown when the driver does not say
};

// Below this rate a raw mode is worth trading for MJPEG of the same size.
constexpr int kLowestRawFps = 15;

// The mode to capture: the current one; but when it is raw and below kLowestRawFps and MJPEG of the
// same size is offered faster, MJPEG at its fastest offered rate. An unknown current rate is taken
// from the fastest offer of the current format and size, else 30 frames a second. Nothing when the
// current format has no name and no MJPEG of the same size is offered.
std::optional<CaptureMode> ChooseModeFromOffers(
    const V4l2Current& current, const std::vector<V4l2Offer>& offers);

// Whether an MJPEG frame of `size` bytes is a whole JPEG image: it starts with the start-of-image
// marker and ends with the end-of-image marker, after which a camera may pad with zero bytes. A
// frame cut short by a lost packet lacks the end.
bool IsWholeJpegFrame(const uint8_t* data, size_t size);

} // namespace platform::media
