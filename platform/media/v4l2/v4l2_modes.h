// The pure half of reading a V4L2 camera: format names for V4L2 pixel formats, the rule that
// picks the mode to capture from what the driver offers, and the check that an MJPEG frame came
// whole. The ioctls live in v4l2_query.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/camera_list.h"

namespace platform::media {

constexpr uint32_t FourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a))
        | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8
        | static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// The name a CaptureMode uses for V4L2 pixel format `fourcc`: YUY2, MJPEG, RGB24 (bytes B, G, R),
// or the GStreamer name of another raw format; nothing for a format the layer cannot take.
std::optional<std::string> FormatNameOfFourCc(uint32_t fourcc);
// The V4L2 pixel format of a CaptureMode's format name (MJPEG as MJPG); 0 for an unknown name.
uint32_t FourCcOfFormatName(const std::string& name);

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
