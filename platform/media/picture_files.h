// PNG and JPEG files made from a bitmap's pixels: the bottom-up 24-bit BGR rows, each padded to 4
// bytes, that the Sample Grabber gives a snapshot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/media_types.h"

namespace platform::media {

// The whole file, or empty with why in `reason` when the picture cannot be encoded.
// `header` describes `rows` (24 bits a pixel, bottom-up for a positive biHeight).
std::vector<uint8_t> EncodePng(
    const BITMAPINFOHEADER& header, const uint8_t* rows, std::string& reason);
// `quality` is 1 to 100.
std::vector<uint8_t> EncodeJpeg(
    const BITMAPINFOHEADER& header, const uint8_t* rows, int quality, std::string& reason);

} // namespace platform::media
