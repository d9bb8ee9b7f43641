/*
 * Builds the emulator's test frames. MakeRgbPicture draws packed 8-bit RGB colour bars, or one
 * solid colour, with a white square that slides along the top edge as `step` advances.
 * AdjustPicture applies picture settings to that RGB in place. ToYuyv and EncodeJpeg turn the
 * result into the two output encodings, and TruncatedLength and DamageHeaders help produce broken
 * JPEG frames.
 */
#include "platform/testing/v4l2_emulator/picture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <jpeglib.h>

namespace v4l2_emulator {
namespace {

// Eight 0xRRGGBB colours, one per equal-width vertical band from left to right.
constexpr std::array<uint32_t, 8> kBars
    = { 0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0x000000 };

uint8_t Clamp(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

void Put(uint8_t* pixel, uint32_t colour) {
    pixel[0] = uint8_t(colour >> 16);
    pixel[1] = uint8_t(colour >> 8);
    pixel[2] = uint8_t(colour);
}

} // namespace

Bytes MakeRgbPicture(
    uint32_t width, uint32_t height, std::optional<uint32_t> colour, int step, int steps) {
    Bytes rgb(size_t(width) * height * 3);
    // The square's side is an eighth of the height, at least 2; for 640x480 it is 60, and at step
    // 5 of 10 its left edge is (640-60)*5/10 = 290.
    const uint32_t block = std::max<uint32_t>(height / 8, 2);
    const uint32_t blockLeft = steps > 0 ? (width - block) * uint32_t(step) / uint32_t(steps) : 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // The band index is x*8/width; for width 640, x = 100 gives 1.
            uint32_t value = colour ? *colour : kBars[x * kBars.size() / width];
            if (y < block && x >= blockLeft && x < blockLeft + block)
                value = 0xFFFFFF;
            Put(&rgb[(size_t(y) * width + x) * 3], value);
        }
    }
    return rgb;
}

void AdjustPicture(Bytes& rgb, const PictureSettings& picture) {
    // Default settings return before the per-pixel loop and leave the bytes unchanged.
    if (picture == PictureSettings {})
        return;
    for (size_t pixel = 0; pixel + 2 < rgb.size(); pixel += 3) {
        uint8_t* p = &rgb[pixel];
        // The integer weights sum to 256, so the shift yields a 0–255 luma.
        const int grey = (p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8;
        for (int i = 0; i < 3; ++i) {
            // Saturation 50 keeps the colour, contrast 50 keeps the spread around 128, gain is a
            // percentage, and brightness adds twice its value.
            int value = grey + (p[i] - grey) * picture.saturation / 50;
            value = value * (100 + picture.gain) / 100;
            value = (value - 128) * picture.contrast / 50 + 128;
            p[i] = Clamp(value + picture.brightness * 2);
        }
    }
}

Bytes ToYuyv(const Bytes& rgb, uint32_t width, uint32_t height) {
    Bytes yuyv(size_t(width) * height * 2);
    // Each pair of pixels becomes four bytes, Y0 U Y1 V, sharing one chroma sample.
    for (size_t pair = 0; pair < size_t(width) * height / 2; ++pair) {
        const uint8_t* p = &rgb[pair * 6];
        int u = 0;
        int v = 0;
        for (int i = 0; i < 2; ++i) {
            const int r = p[i * 3];
            const int g = p[i * 3 + 1];
            const int b = p[i * 3 + 2];
            // BT.601 limited-range luma, 16 to 235.
            yuyv[pair * 4 + size_t(i) * 2] = Clamp(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
            u += ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
            v += ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
        }
        yuyv[pair * 4 + 1] = Clamp(u / 2);
        yuyv[pair * 4 + 3] = Clamp(v / 2);
    }
    return yuyv;
}

Bytes EncodeJpeg(const Bytes& rgb, uint32_t width, uint32_t height) {
    jpeg_compress_struct compressor {};
    jpeg_error_mgr errors {};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    // libjpeg allocates `output`; it is copied into `jpeg` and then freed.
    jpeg_mem_dest(&compressor, &output, &outputSize);
    compressor.image_width = width;
    compressor.image_height = height;
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, 85, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    while (compressor.next_scanline < compressor.image_height) {
        // The const_cast is needed because libjpeg takes non-const rows.
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(compressor.next_scanline) * width * 3]);
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    Bytes jpeg(output, output + outputSize);
    jpeg_destroy_compress(&compressor);
    free(output);
    return jpeg;
}

size_t TruncatedLength(const Bytes& jpeg) {
    // Half the bytes, which drops the end-of-image marker.
    return jpeg.size() / 2;
}

void DamageHeaders(uint8_t* jpeg, size_t length) {
    // Everything between the start marker and the entropy-coded data: the tables and the frame
    // header. A decoder finds no frame to decode.
    for (size_t i = 2; i + 1 < length && i < 640; ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            break;
        // Overwrites the tables and frame header, stopping at the start-of-scan marker or at byte
        // 640.
        jpeg[i] = 0xA5;
    }
}

} // namespace v4l2_emulator
