#include "platform/media/v4l2/v4l2_modes.h"

#include <array>
#include <numeric>
#include <utility>

namespace platform::media {
namespace {

struct FormatName {
    uint32_t fourcc;
    const char* name;
};

// V4L2 names formats by their bytes in memory; GStreamer's packed RGB names do the same, and RGB24
// is the bitmap order B, G, R.
constexpr std::array kFormatNames = {
    FormatName { FourCc('Y', 'U', 'Y', 'V'), "YUY2" },
    FormatName { FourCc('M', 'J', 'P', 'G'), "MJPEG" },
    FormatName { FourCc('J', 'P', 'E', 'G'), "MJPEG" },
    FormatName { FourCc('B', 'G', 'R', '3'), "RGB24" },
    FormatName { FourCc('R', 'G', 'B', '3'), "RGB" },
    FormatName { FourCc('U', 'Y', 'V', 'Y'), "UYVY" },
    FormatName { FourCc('Y', 'V', 'Y', 'U'), "YVYU" },
    FormatName { FourCc('N', 'V', '1', '2'), "NV12" },
    FormatName { FourCc('N', 'V', '2', '1'), "NV21" },
    FormatName { FourCc('N', 'V', '1', '6'), "NV16" },
    FormatName { FourCc('Y', 'U', '1', '2'), "I420" },
    FormatName { FourCc('Y', 'V', '1', '2'), "YV12" },
    FormatName { FourCc('4', '2', '2', 'P'), "Y42B" },
    FormatName { FourCc('G', 'R', 'E', 'Y'), "GRAY8" },
    FormatName { FourCc('Y', '1', '6', ' '), "GRAY16_LE" },
    FormatName { FourCc('R', 'G', 'B', 'P'), "RGB16" },
    FormatName { FourCc('X', 'R', '2', '4'), "BGRx" },
    FormatName { FourCc('A', 'R', '2', '4'), "BGRA" },
    FormatName { FourCc('X', 'B', '2', '4'), "RGBx" },
    FormatName { FourCc('A', 'B', '2', '4'), "RGBA" },
};

bool IsMjpeg(uint32_t fourcc) {
    return fourcc == FourCc('M', 'J', 'P', 'G') || fourcc == FourCc('J', 'P', 'E', 'G');
}

// True when interval a gives more frames a second than b (a shorter time per frame).
bool IsFaster(const FrameInterval& a, const FrameInterval& b) {
    return uint64_t { a.numerator } * b.denominator < uint64_t { b.numerator } * a.denominator;
}

bool IsBelowLowestRawRate(const FrameInterval& interval) {
    return uint64_t { interval.denominator } < uint64_t { interval.numerator } * kLowestRawFps;
}

// The fastest known interval among offers that `matches` accepts.
template <class Match>
std::optional<FrameInterval> FastestOffer(const std::vector<V4l2Offer>& offers, Match matches) {
    std::optional<FrameInterval> fastest;
    for (const V4l2Offer& offer : offers) {
        if (offer.interval.IsKnown() && matches(offer)
            && (!fastest || IsFaster(offer.interval, *fastest)))
            fastest = offer.interval;
    }
    return fastest;
}

CaptureMode ModeOf(std::string format, int width, int height, const FrameInterval& interval) {
    // Frames per second are the inverse of the time per frame.
    const uint32_t divisor = std::gcd(interval.numerator, interval.denominator);
    CaptureMode mode;
    mode.format = std::move(format);
    mode.width = width;
    mode.height = height;
    mode.fpsNumerator = static_cast<int>(interval.denominator / divisor);
    mode.fpsDenominator = static_cast<int>(interval.numerator / divisor);
    return mode;
}

} // namespace

std::optional<std::string> FormatNameOfFourCc(uint32_t fourcc) {
    for (const FormatName& entry : kFormatNames) {
        if (entry.fourcc == fourcc)
            return entry.name;
    }
    return std::nullopt;
}

uint32_t FourCcOfFormatName(const std::string& name) {
    for (const FormatName& entry : kFormatNames) {
        if (entry.name == name)
            return entry.fourcc;
    }
    return 0;
}

std::optional<CaptureMode> ChooseModeFromOffers(
    const V4l2Current& current, const std::vector<V4l2Offer>& offers) {
    const auto sameSize = [&](const V4l2Offer& offer) {
        return offer.width == current.width && offer.height == current.height;
    };
    FrameInterval interval = current.interval;
    if (!interval.IsKnown()) {
        interval = FastestOffer(offers, [&](const V4l2Offer& offer) {
            return offer.fourcc == current.fourcc && sameSize(offer);
        }).value_or(FrameInterval { 1, 30 });
    }
    const std::optional<std::string> name = FormatNameOfFourCc(current.fourcc);
    const bool raw = name && !IsMjpeg(current.fourcc);
    const std::optional<FrameInterval> mjpeg = FastestOffer(
        offers, [&](const V4l2Offer& offer) { return IsMjpeg(offer.fourcc) && sameSize(offer); });
    if (mjpeg && (!name || (raw && IsBelowLowestRawRate(interval) && IsFaster(*mjpeg, interval))))
        return ModeOf("MJPEG", current.width, current.height, *mjpeg);
    if (!name)
        return std::nullopt;
    return ModeOf(*name, current.width, current.height, interval);
}

bool IsWholeJpegFrame(const uint8_t* data, size_t size) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    size_t end = size;
    while (end > 2 && data[end - 1] == 0x00)
        --end;
    return end >= 4 && data[end - 2] == 0xFF && data[end - 1] == 0xD9;
}

} // namespace platform::media
