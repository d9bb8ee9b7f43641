// The 24-bit RGB layout of a bitmap file: rows padded to 4 bytes and stored bottom-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/media/media_types.h"

namespace platform::media {

// Bytes per row of a bitmap of `width` pixels at `bitsPerPixel`, padded to a multiple of 4.
size_t BitmapStride(int width, int bitsPerPixel);

// Copies `rows` rows of `rowBytes` bytes from a top-down image (`sourceStride` apart) into a
// bottom-up one (`targetStride` apart): the first source row becomes the last target row. Padding
// bytes of the target are zeroed.
void CopyRowsBottomUp(const uint8_t* source, size_t sourceStride, uint8_t* target,
    size_t targetStride, size_t rowBytes, int rows);

// As CopyRowsBottomUp, from `width` pixels of `sourcePixelBytes` bytes each (4 for BGRx) into
// 3-byte BGR pixels: each pixel keeps its first three bytes.
void CopyPixelsBottomUp(const uint8_t* source, size_t sourceStride, size_t sourcePixelBytes,
    uint8_t* target, size_t targetStride, int width, int rows);

// The format block of 24-bit RGB frames of `width` x `height` at `fpsNumerator`/`fpsDenominator`:
// source and target rectangles of the frame, biHeight positive (bottom-up), biSizeImage the frame's
// bytes, AvgTimePerFrame in 100 ns units.
VIDEOINFOHEADER MakeRgb24VideoInfo(int width, int height, int fpsNumerator, int fpsDenominator);

} // namespace platform::media
