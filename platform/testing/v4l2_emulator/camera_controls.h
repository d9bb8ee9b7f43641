// The controls of an emulated UVC camera, as uvcvideo offers a webcam's: picture controls in the
// user class, exposure and focus in the camera class, each automatic control making its manual
// partner inactive while it is on. The values belong to the camera, shared by every open file.
#pragma once

#include <cstdint>
#include <linux/videodev2.h>
#include <string>
#include <vector>

namespace v4l2_emulator {

struct EmulatedControl {
    uint32_t id;
    uint32_t type; // V4L2_CTRL_TYPE_*
    const char* name;
    int32_t minimum;
    int32_t maximum;
    int32_t step;
    int32_t defaultValue;
    std::vector<const char*> menu; // names by value from `minimum`, for a menu
    int32_t value;
};

// The set a UVC webcam offers, at their defaults.
std::vector<EmulatedControl> UvcControls();

// Whether control `control` of `controls` is inactive now (its automatic partner is on).
bool IsInactive(const std::vector<EmulatedControl>& controls, const EmulatedControl& control);

// The flags control `control` of `controls` has now: inactive while its automatic partner is on,
// and, for an automatic control, that setting it changes others.
uint32_t FlagsOf(const std::vector<EmulatedControl>& controls, const EmulatedControl& control);

// The picture settings the frames are made with: brightness -64..64 (0), contrast 0..100 (50),
// saturation 0..100 (50), gain 0..100 (0). Changing any other control leaves the frames alone.
struct PictureSettings {
    int brightness = 0;
    int contrast = 50;
    int saturation = 50;
    int gain = 0;
    bool operator==(const PictureSettings&) const = default;
};
PictureSettings PictureOf(const std::vector<EmulatedControl>& controls);

} // namespace v4l2_emulator
