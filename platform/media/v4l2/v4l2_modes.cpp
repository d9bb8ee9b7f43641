/*
 * Picks the mode to capture from a driver's current setting and its offers, and checks that MJPEG
 * frames arrived whole; nothing here touches a device. Intervals are compared by cross-multiplying
 * in 64 bits, so no division or rounding enters. FastestOffer scans the offers through a predicate
 * that ChooseModeFromOffers passes in to restrict format and size.
 */
#include "platform/media/v4l2/v4l2_modes.h"

#include <numeric>
#include <utility>

namespace platform::media {
namespace {

bool IsMjpeg(uint32_t fourcc) {
    return FormatNameOfFourCc(fourcc) == "MJPEG";
}

// True when interval a gives more frames a second than b (a shorter time per frame).
bool IsFaster(const FrameInterval& a, const FrameInterval& b) {
    // Each product of two 32-bit values fits in 64 bits. Comparing 1/30 with 1/25 gives 25 < 30,
    // so 1/30 is faster.
    return uint64_t { a.numerator } * b.denominator < uint64_t { b.numerator } * a.denominator;
}

bool IsBelowLowestRawRate(const FrameInterval& interval) {
    // Tests for a rate below kLowestRawFps without dividing: 1/10 s gives 10 < 15, true; 1/30 s
    // gives 30 < 15, false.
    return uint64_t { interval.denominator } < uint64_t { interval.numerator } * kLowestRawFps;
}

// The fastest known interval among offers that `matches` accepts.
template <class Match>
std::optional<FrameInterval> FastestOffer(const std::vector<V4l2Offer>& offers, Match matches) {
    std::optional<FrameInterval> fastest;
    for (const V4l2Offer& offer : offers) {
        // Unknown intervals never win, and on a tie the first offer found is kept.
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
    // Raw means a named format other than MJPEG; an unnamed format is neither raw nor usable as it
    // is.
    const bool raw = name && !IsMjpeg(current.fourcc);
    const std::optional<FrameInterval> mjpeg = FastestOffer(
        offers, [&](const V4l2Offer& offer) { return IsMjpeg(offer.fourcc) && sameSize(offer); });
    // Example: a named raw format at 1280x720 and 1/5 s, with MJPEG 1280x720 offered at 1/30 s. It
    // is raw, 5 is below 15 and 1/30 is faster, so MJPEG at 30/1 is returned.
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
    // Strips trailing zero padding but always leaves at least two bytes. For a 10-byte frame FF D8
    // .. FF D9 00 00, end stops at 8, where the last two bytes are FF D9.
    while (end > 2 && data[end - 1] == 0x00)
        --end;
    return end >= 4 && data[end - 2] == 0xFF && data[end - 1] == 0xD9;
}

} // namespace platform::media
