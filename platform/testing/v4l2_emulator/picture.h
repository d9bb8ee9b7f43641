// The pictures an emulated camera sends: colour bars (or one colour) with a white block that moves
// from frame to frame, as YUYV or as JPEG, and the damaged JPEG frames a flaky camera sends.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/testing/v4l2_emulator/camera_controls.h"

namespace v4l2_emulator {

using Bytes = std::vector<uint8_t>;

// Packed RGB, three bytes a pixel, top row first. `colour` 0xRRGGBB fills it; nothing draws eight
// colour bars. Frame `step` of `steps` puts the moving block at its place along the top edge.
Bytes MakeRgbPicture(
    uint32_t width, uint32_t height, std::optional<uint32_t> colour, int step, int steps);

// Applies a camera's picture controls to packed RGB: gain and contrast scale, brightness shifts,
// saturation moves each pixel from its grey.
void AdjustPicture(Bytes& rgb, const PictureSettings& picture);

// The picture as YUYV 4:2:2 (limited range, BT.601), two bytes a pixel.
Bytes ToYuyv(const Bytes& rgb, uint32_t width, uint32_t height);

// The picture as a baseline JPEG (JFIF, full range), as a webcam's MJPEG frames are.
Bytes EncodeJpeg(const Bytes& rgb, uint32_t width, uint32_t height);

// What a flaky camera makes of a JPEG frame: the first part of it only, its end marker missing.
size_t TruncatedLength(const Bytes& jpeg);
// Or its headers overwritten, so that no decoder can read it: a copy of `jpeg` damaged in place.
void DamageHeaders(uint8_t* jpeg, size_t length);

} // namespace v4l2_emulator
