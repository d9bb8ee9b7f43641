/*
 * Checks three helpers against tables of cases. One maps a V4L2 four-character pixel code to a
 * format name. One chooses the capture mode from the device's current mode and the modes it
 * offers. One decides whether a byte buffer holds a complete JPEG frame. Each parameterised suite
 * gives its cases a label, and that label becomes the test's name.
 */
#include <gtest/gtest.h>

#include "platform/media/v4l2/v4l2_modes.h"

namespace {

using namespace platform::media;

// Pixel codes used both in the name table and in the offer lists below.
constexpr uint32_t kYuyv = FourCc('Y', 'U', 'Y', 'V');
constexpr uint32_t kMjpg = FourCc('M', 'J', 'P', 'G');
constexpr uint32_t kH264 = FourCc('H', '2', '6', '4');

struct FourCcCase {
    uint32_t fourcc;
    const char* name; // nullptr: not taken
};

// A code absent from the table, such as H264 or 0, must give nullopt. Both MJPG and JPEG give the
// same name.
class FourCcNames : public testing::TestWithParam<FourCcCase> { };

TEST_P(FourCcNames, MapToTheLayersFormatNames) {
    const std::optional<std::string> name = FormatNameOfFourCc(GetParam().fourcc);
    if (GetParam().name) {
        EXPECT_EQ(name, GetParam().name);
    } else {
        EXPECT_EQ(name, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FourCcNames,
    testing::Values(FourCcCase { kYuyv, "YUY2" }, FourCcCase { kMjpg, "MJPEG" },
        FourCcCase { FourCc('J', 'P', 'E', 'G'), "MJPEG" },
        FourCcCase { FourCc('B', 'G', 'R', '3'), "RGB24" },
        FourCcCase { FourCc('R', 'G', 'B', '3'), "RGB" },
        FourCcCase { FourCc('U', 'Y', 'V', 'Y'), "UYVY" },
        FourCcCase { FourCc('N', 'V', '1', '2'), "NV12" },
        FourCcCase { FourCc('Y', 'U', '1', '2'), "I420" },
        FourCcCase { FourCc('G', 'R', 'E', 'Y'), "GRAY8" }, FourCcCase { kH264, nullptr },
        FourCcCase { 0, nullptr }));

struct ModeCase {
    const char* label;
    V4l2Current current;
    std::vector<V4l2Offer> offers;
    // nullopt means no mode can be chosen at all.
    std::optional<CaptureMode> expected;
};

// The frame interval is stored as {1, fps} seconds per frame. A 30 fps offer is therefore the
// interval 1/30.
V4l2Offer Offer(uint32_t fourcc, int width, int height, uint32_t fps) {
    return { fourcc, width, height, { 1, fps } };
}

// Here num/den is frames per second, the inverse of a V4l2 interval. A current interval of {1001,
// 30000} must therefore come back as 30000/1001.
CaptureMode Mode(const char* format, int width, int height, int num, int den) {
    return { format, width, height, num, den };
}

class ModeRule : public testing::TestWithParam<ModeCase> { };

TEST_P(ModeRule, PicksTheModeToCapture) {
    const std::optional<CaptureMode> chosen
        = ChooseModeFromOffers(GetParam().current, GetParam().offers);
    // Asserting first means the dereference of expected below only runs when both sides hold a
    // mode.
    ASSERT_EQ(chosen.has_value(), GetParam().expected.has_value());
    if (!chosen)
        return;
    const CaptureMode& expected = *GetParam().expected;
    EXPECT_EQ(chosen->format, expected.format);
    EXPECT_EQ(chosen->width, expected.width);
    EXPECT_EQ(chosen->height, expected.height);
    EXPECT_EQ(chosen->fpsNumerator, expected.fpsNumerator);
    EXPECT_EQ(chosen->fpsDenominator, expected.fpsDenominator);
}

// 1280x720 is offered as YUYV at 10 and 5 fps and as MJPEG at 15 and 30 fps. The 1080p MJPEG offer
// at 60 fps tests that a mode of another size is never picked.
const std::vector<V4l2Offer> kHdCamera
    = { Offer(kYuyv, 1280, 720, 10), Offer(kYuyv, 1280, 720, 5), Offer(kYuyv, 640, 480, 30),
          Offer(kMjpg, 1280, 720, 15), Offer(kMjpg, 1280, 720, 30), Offer(kMjpg, 1920, 1080, 60) };

// Raw YUYV at 15 fps or more is kept, and 15 itself stays. Below 15 fps, the fastest MJPEG offer
// of the same size replaces it, but only if it is faster. So 10 fps at 720p becomes MJPEG at 30,
// while an 8 fps MJPEG offer loses. A zeroed interval counts as unknown: it resolves to the MJPEG
// mode at 30, or to 30/1 when nothing is offered. A current code without a name needs an MJPEG
// offer of its size, or nothing is chosen.
INSTANTIATE_TEST_SUITE_P(Offers, ModeRule,
    testing::Values(ModeCase { "fast_raw_stays", { kYuyv, 640, 480, { 1, 30 } }, kHdCamera,
                        Mode("YUY2", 640, 480, 30, 1) },
        ModeCase { "slow_raw_takes_fastest_mjpeg_of_its_size", { kYuyv, 1280, 720, { 1, 10 } },
            kHdCamera, Mode("MJPEG", 1280, 720, 30, 1) },
        ModeCase { "exactly_15_stays_raw", { kYuyv, 1280, 720, { 1, 15 } }, kHdCamera,
            Mode("YUY2", 1280, 720, 15, 1) },
        ModeCase { "mjpeg_of_another_size_does_not_count", { kYuyv, 1920, 1080, { 1, 5 } },
            { Offer(kYuyv, 1920, 1080, 5), Offer(kMjpg, 1280, 720, 30) },
            Mode("YUY2", 1920, 1080, 5, 1) },
        ModeCase { "slower_mjpeg_is_not_taken", { kYuyv, 1280, 720, { 1, 10 } },
            { Offer(kMjpg, 1280, 720, 8) }, Mode("YUY2", 1280, 720, 10, 1) },
        ModeCase { "ntsc_rates_are_kept_as_fractions", { kYuyv, 640, 480, { 1001, 30000 } }, {},
            Mode("YUY2", 640, 480, 30000, 1001) },
        ModeCase { "slow_fractional_rate", { kYuyv, 640, 480, { 1001, 10000 } },
            { Offer(kMjpg, 640, 480, 25) }, Mode("MJPEG", 640, 480, 25, 1) },
        ModeCase { "mjpeg_current_stays", { kMjpg, 1280, 720, { 1, 5 } }, kHdCamera,
            Mode("MJPEG", 1280, 720, 5, 1) },
        ModeCase { "unknown_rate_from_offers", { kYuyv, 1280, 720, {} }, kHdCamera,
            Mode("MJPEG", 1280, 720, 30, 1) },
        ModeCase { "unknown_rate_without_offers", { kYuyv, 800, 600, {} }, {},
            Mode("YUY2", 800, 600, 30, 1) },
        ModeCase { "unnamed_format_falls_back_to_mjpeg", { kH264, 1280, 720, { 1, 30 } }, kHdCamera,
            Mode("MJPEG", 1280, 720, 30, 1) },
        ModeCase { "unnamed_format_alone", { kH264, 1280, 720, { 1, 30 } }, {}, std::nullopt }),
    [](const auto& info) { return std::string(info.param.label); });

struct JpegFrameCase {
    const char* label;
    std::vector<uint8_t> bytes;
    bool whole;
};

class WholeJpegFrame : public testing::TestWithParam<JpegFrameCase> { };

TEST_P(WholeJpegFrame, NeedsBothMarkersAndAllowsPaddingAfterTheEnd) {
    const JpegFrameCase& frame = GetParam();
    EXPECT_EQ(IsWholeJpegFrame(frame.bytes.data(), frame.bytes.size()), frame.whole);
}

// The frame must start with FF D8 and end with FF D9, and only zero bytes may follow the end
// marker. Four bytes holding just the two markers pass. A three-byte buffer, a buffer with no end
// marker, and an empty buffer all fail.
INSTANTIATE_TEST_SUITE_P(Frames, WholeJpegFrame,
    testing::Values(JpegFrameCase { "whole", { 0xFF, 0xD8, 0x12, 0xFF, 0xD9 }, true },
        JpegFrameCase { "zero_padded", { 0xFF, 0xD8, 0x12, 0xFF, 0xD9, 0, 0, 0 }, true },
        JpegFrameCase { "cut_short", { 0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43 }, false },
        JpegFrameCase { "no_start", { 0x00, 0xD8, 0x12, 0xFF, 0xD9 }, false },
        JpegFrameCase { "markers_only", { 0xFF, 0xD8, 0xFF, 0xD9 }, true },
        JpegFrameCase { "too_short", { 0xFF, 0xD8, 0xD9 }, false },
        JpegFrameCase { "all_padding", { 0xFF, 0xD8, 0, 0, 0, 0 }, false },
        JpegFrameCase { "empty", {}, false }),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
