/*
 * Tests the bitmap row helpers. BitmapStride rounds a row up to a multiple of four bytes.
 * CopyRowsBottomUp and CopyPixelsBottomUp write the source's rows into the target in reverse order
 * and zero each target row's padding, and CopyPixelsBottomUp also drops the fourth byte of each
 * source pixel. MakeRgb24VideoInfo describes bottom-up 24-bit RGB frames of a given size and rate.
 * The widths are chosen so that target rows carry padding.
 */
#include <gtest/gtest.h>
#include <vector>

#include "platform/media/bitmap_rows.h"

namespace {

using platform::media::BitmapStride;
using platform::media::CopyPixelsBottomUp;
using platform::media::CopyRowsBottomUp;
using platform::media::MakeRgb24VideoInfo;

struct StrideCase {
    int width;
    int bitsPerPixel;
    size_t stride;
};

class BitmapStrideTest : public testing::TestWithParam<StrideCase> { };

TEST_P(BitmapStrideTest, PadsRowsToFourBytes) {
    EXPECT_EQ(BitmapStride(GetParam().width, GetParam().bitsPerPixel), GetParam().stride);
}

// For example, 5 pixels × 3 bytes = 15, rounded up to 16; 641 × 3 = 1923 gives 1924; 640 × 3 =
// 1920 is already a multiple of four; 5 pixels at 8 bits gives 8; width 0 gives 0.
INSTANTIATE_TEST_SUITE_P(Widths, BitmapStrideTest,
    testing::Values(StrideCase { 1, 24, 4 }, StrideCase { 3, 24, 12 }, StrideCase { 5, 24, 16 },
        StrideCase { 641, 24, 1924 }, StrideCase { 640, 24, 1920 }, StrideCase { 5, 8, 8 },
        StrideCase { 3, 32, 12 }, StrideCase { 0, 24, 0 }));

class CopyRowsTest : public testing::TestWithParam<int> { };

TEST_P(CopyRowsTest, TurnsRowsOverAndZeroesThePadding) {
    const int width = GetParam();
    const int rows = 3;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // Five extra bytes per source row make the two strides differ; the 0xEE source padding must
    // never reach the target.
    const size_t sourceStride = rowBytes + 5; // a source with padding of its own
    const size_t targetStride = BitmapStride(width, 24);
    std::vector<uint8_t> source(sourceStride * rows, 0xEE);
    for (int row = 0; row < rows; ++row) {
        for (size_t i = 0; i < rowBytes; ++i)
            source[row * sourceStride + i] = static_cast<uint8_t>(row * 100 + i % 97);
    }
    // The target starts as 0xCC, so a byte left unwritten fails both the content check and the
    // padding check.
    std::vector<uint8_t> target(targetStride * rows, 0xCC);
    CopyRowsBottomUp(source.data(), sourceStride, target.data(), targetStride, rowBytes, rows);
    for (int row = 0; row < rows; ++row) {
        // Source row 0 must land in the last target row: with 3 rows, in target row 2.
        const uint8_t* line = target.data() + (rows - 1 - row) * targetStride;
        for (size_t i = 0; i < rowBytes; ++i)
            ASSERT_EQ(line[i], source[row * sourceStride + i]) << "row " << row << " byte " << i;
        // Padding must be zeroed, for example byte 15 of 16 at width 5.
        for (size_t i = rowBytes; i < targetStride; ++i)
            ASSERT_EQ(line[i], 0) << "padding of row " << row;
    }
}

TEST_P(CopyRowsTest, PacksFourBytePixelsIntoThreeAndTurnsRowsOver) {
    const int width = GetParam();
    const int rows = 3;
    const size_t sourceStride = static_cast<size_t>(width) * 4 + 8;
    const size_t targetStride = BitmapStride(width, 24);
    std::vector<uint8_t> source(sourceStride * rows, 0xEE);
    auto byteOf = [](int row, int x, int channel) {
        return static_cast<uint8_t>(row * 50 + x * 3 + channel);
    };
    for (int row = 0; row < rows; ++row) {
        for (int x = 0; x < width; ++x) {
            for (int channel = 0; channel < 4; ++channel)
                source[row * sourceStride + x * 4 + channel]
                    = channel == 3 ? 0xAB : byteOf(row, x, channel);
        }
    }
    std::vector<uint8_t> target(targetStride * rows, 0xCC);
    // The 4 is the source's bytes per pixel; the target always takes 3.
    CopyPixelsBottomUp(source.data(), sourceStride, 4, target.data(), targetStride, width, rows);
    for (int row = 0; row < rows; ++row) {
        const uint8_t* line = target.data() + (rows - 1 - row) * targetStride;
        for (int x = 0; x < width; ++x) {
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_EQ(line[x * 3 + channel], byteOf(row, x, channel))
                    << "row " << row << " pixel " << x;
        }
        for (size_t i = static_cast<size_t>(width) * 3; i < targetStride; ++i)
            ASSERT_EQ(line[i], 0) << "padding of row " << row;
    }
}

// Widths 1, 3, 5 and 641 give rows of 3, 9, 15 and 1923 bytes, none a multiple of four, so every
// target row has 1 to 3 padding bytes.
INSTANTIATE_TEST_SUITE_P(OddWidths, CopyRowsTest, testing::Values(1, 3, 5, 641));

struct VideoInfoCase {
    int width;
    int height;
    int fpsNumerator;
    int fpsDenominator;
    DWORD imageBytes;
    DWORD bitRate;
    // In 100 ns units, as in AvgTimePerFrame.
    REFERENCE_TIME timePerFrame;
};

class VideoInfoTest : public testing::TestWithParam<VideoInfoCase> { };

TEST_P(VideoInfoTest, DescribesBottomUpRgb24Frames) {
    const VideoInfoCase& c = GetParam();
    const VIDEOINFOHEADER info
        = MakeRgb24VideoInfo(c.width, c.height, c.fpsNumerator, c.fpsDenominator);
    for (const RECT& rect : { info.rcSource, info.rcTarget }) {
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, c.width);
        EXPECT_EQ(rect.bottom, c.height);
    }
    EXPECT_EQ(info.dwBitRate, c.bitRate);
    EXPECT_EQ(info.dwBitErrorRate, 0u);
    EXPECT_EQ(info.AvgTimePerFrame, c.timePerFrame);
    const BITMAPINFOHEADER& h = info.bmiHeader;
    // 40 is the size of a BITMAPINFOHEADER.
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, c.width);
    // A positive height marks a bottom-up bitmap.
    EXPECT_EQ(h.biHeight, c.height);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, BI_RGB);
    EXPECT_EQ(h.biSizeImage, c.imageBytes);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biYPelsPerMeter, 0);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);
}

// Example: 641x3 has a stride of 1924, so the image is 1924 × 3 = 5772 bytes, and the bit rate is
// 5772 × 8 × 30. At 30000/1001 fps a frame lasts 10,000,000 × 1001 / 30000 = 333666.67, truncated
// to 333666. For 1920x1080, 5760 × 1080 = 6220800.
INSTANTIATE_TEST_SUITE_P(Modes, VideoInfoTest,
    testing::Values(VideoInfoCase { 1, 1, 15, 1, 4, 4 * 8 * 15, 666666 },
        VideoInfoCase { 641, 3, 30, 1, 1924 * 3, 1924 * 3 * 8 * 30, 333333 },
        VideoInfoCase { 5, 2, 30000, 1001, 32, 32 * 8 * 30000 / 1001, 333666 },
        VideoInfoCase { 1920, 1080, 60, 1, 6220800, 6220800u * 8 * 60, 166666 }));

} // namespace
