/*
 * Lays frames out as the bottom-up, 4-byte-padded 24-bit rows of a bitmap and builds the matching
 * video format block. The copy functions reverse the row order and zero each target row's padding.
 * They write nothing when there are no rows or a target row is too short. MakeRgb24VideoInfo sizes
 * a frame with the same BitmapStride.
 */
#include "platform/media/bitmap_rows.h"

#include <climits>
#include <cstring>

#include <libyuv/convert_from_argb.h>

namespace platform::media {

size_t BitmapStride(int width, int bitsPerPixel) {
    if (width <= 0 || bitsPerPixel <= 0)
        return 0;
    const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel);
    // Example: 5 pixels at 24 bits are 120 bits, rounded up to 128, giving 16 bytes.
    return ((bits + 31) / 32) * 4;
}

void CopyRowsBottomUp(const uint8_t* source, size_t sourceStride, uint8_t* target,
    size_t targetStride, size_t rowBytes, int rows) {
    if (rows <= 0 || rowBytes > targetStride)
        return;
    for (int row = 0; row < rows; ++row) {
        const uint8_t* from = source + static_cast<size_t>(row) * sourceStride;
        uint8_t* to = target + static_cast<size_t>(rows - 1 - row) * targetStride;
        std::memcpy(to, from, rowBytes);
        // Zeroing the padding leaves no stale buffer bytes in the frame.
        std::memset(to + rowBytes, 0, targetStride - rowBytes);
    }
}

void CopyPixelsBottomUp(const uint8_t* source, size_t sourceStride, size_t sourcePixelBytes,
    uint8_t* target, size_t targetStride, int width, int rows) {
    const size_t rowBytes = static_cast<size_t>(width > 0 ? width : 0) * 3;
    if (rows <= 0 || rowBytes > targetStride || sourcePixelBytes < 3)
        return;
    if (sourcePixelBytes == 3) {
        CopyRowsBottomUp(source, sourceStride, target, targetStride, rowBytes, rows);
        return;
    }
    // libyuv takes int strides, so larger strides fall through to the per-pixel loop.
    if (sourcePixelBytes == 4 && sourceStride <= INT_MAX && targetStride <= INT_MAX) {
        // A negative height reads the source from its last row up.
        libyuv::ARGBToRGB24(source, static_cast<int>(sourceStride), target,
            static_cast<int>(targetStride), width, -rows);
        // The conversion writes pixels only, so the padding is zeroed afterwards.
        for (int row = 0; row < rows; ++row)
            std::memset(target + static_cast<size_t>(row) * targetStride + rowBytes, 0,
                targetStride - rowBytes);
        return;
    }
    // Here the source pixel size is more than 3 but not handled above, so each pixel's first three
    // bytes are copied.
    for (int row = 0; row < rows; ++row) {
        const uint8_t* from = source + static_cast<size_t>(row) * sourceStride;
        uint8_t* to = target + static_cast<size_t>(rows - 1 - row) * targetStride;
        for (int x = 0; x < width; ++x, from += sourcePixelBytes, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
        std::memset(to, 0, targetStride - rowBytes);
    }
}

VIDEOINFOHEADER MakeRgb24VideoInfo(int width, int height, int fpsNumerator, int fpsDenominator) {
    VIDEOINFOHEADER info {};
    info.rcSource = { 0, 0, width, height };
    info.rcTarget = info.rcSource;
    const size_t frameBytes
        = BitmapStride(width, 24) * static_cast<size_t>(height > 0 ? height : 0);
    // Example: 640 x 480 is 1920 x 480 = 921600 bytes a frame; at 30/1 that is 221184000 bits a
    // second, and the frame time is 10000000 / 30 = 333333. Without a positive rate, both stay 0.
    if (fpsNumerator > 0 && fpsDenominator > 0) {
        const uint64_t bitRate = static_cast<uint64_t>(frameBytes) * 8
            * static_cast<uint64_t>(fpsNumerator) / static_cast<uint64_t>(fpsDenominator);
        // A bit rate above the DWORD range is clamped to its maximum.
        info.dwBitRate = bitRate > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(bitRate);
        info.AvgTimePerFrame
            = static_cast<REFERENCE_TIME>(10'000'000LL * fpsDenominator / fpsNumerator);
    }
    BITMAPINFOHEADER& header = info.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(frameBytes);
    return info;
}

} // namespace platform::media
