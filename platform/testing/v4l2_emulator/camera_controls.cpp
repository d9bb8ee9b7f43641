/*
 * Holds the control set of an emulated UVC webcam. It also derives each control's flags from its
 * automatic partner and reads the picture settings frames are made with. All functions work on a
 * caller's copy of the controls and look them up by id.
 */
#include "platform/testing/v4l2_emulator/camera_controls.h"

namespace v4l2_emulator {
namespace {

// The first control with `id`; `fallback` when there is none, so an empty list (controls=none)
// gives PictureSettings' defaults.
int32_t ValueOf(const std::vector<EmulatedControl>& controls, uint32_t id, int32_t fallback) {
    for (const EmulatedControl& control : controls) {
        if (control.id == id)
            return control.value;
    }
    return fallback;
}

} // namespace

std::vector<EmulatedControl> UvcControls() {
    // Fields are id, type, name, minimum, maximum, step, default and menu, then the value, and
    // each value starts at its default.
    return {
        { V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64, 1, 0, {}, 0 },
        { V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 100, 1, 50, {}, 50 },
        { V4L2_CID_SATURATION, V4L2_CTRL_TYPE_INTEGER, "Saturation", 0, 100, 1, 50, {}, 50 },
        { V4L2_CID_HUE, V4L2_CTRL_TYPE_INTEGER, "Hue", -180, 180, 1, 0, {}, 0 },
        { V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, "Gain", 0, 100, 1, 0, {}, 0 },
        { V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 0, 1, 1,
            1, {}, 1 },
        { V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CTRL_TYPE_INTEGER, "White Balance Temperature",
            2800, 6500, 10, 4600, {}, 4600 },
        { V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 2, 1, 1,
            { "Disabled", "50 Hz", "60 Hz" }, 1 },
        { V4L2_CID_EXPOSURE_AUTO, V4L2_CTRL_TYPE_MENU, "Auto Exposure", 0, 3, 1, 3,
            { "Auto Mode", "Manual Mode", "Shutter Priority Mode", "Aperture Priority Mode" }, 3 },
        { V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Exposure Time, Absolute", 3, 2047, 1,
            250, {}, 250 },
        { V4L2_CID_FOCUS_AUTO, V4L2_CTRL_TYPE_BOOLEAN, "Focus, Automatic Continuous", 0, 1, 1, 1,
            {}, 1 },
        { V4L2_CID_FOCUS_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Focus, Absolute", 0, 250, 5, 0, {}, 0 },
    };
}

bool IsInactive(const std::vector<EmulatedControl>& controls, const EmulatedControl& control) {
    switch (control.id) {
    case V4L2_CID_WHITE_BALANCE_TEMPERATURE:
        return ValueOf(controls, V4L2_CID_AUTO_WHITE_BALANCE, 0) != 0;
    // With no auto exposure control the fallback is manual, so the exposure time stays active.
    case V4L2_CID_EXPOSURE_ABSOLUTE:
        // Manual and shutter priority let the exposure time be set.
        return ValueOf(controls, V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL)
            != V4L2_EXPOSURE_MANUAL
            && ValueOf(controls, V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL)
            != V4L2_EXPOSURE_SHUTTER_PRIORITY;
    case V4L2_CID_FOCUS_ABSOLUTE:
        // Inactive while continuous autofocus is on, which it is at the default of 1.
        return ValueOf(controls, V4L2_CID_FOCUS_AUTO, 0) != 0;
    default:
        return false;
    }
}

uint32_t FlagsOf(const std::vector<EmulatedControl>& controls, const EmulatedControl& control) {
    uint32_t flags = IsInactive(controls, control) ? V4L2_CTRL_FLAG_INACTIVE : 0;
    // Only the three automatic controls carry UPDATE, since setting one of them changes its
    // partner's inactive flag.
    if (control.id == V4L2_CID_AUTO_WHITE_BALANCE || control.id == V4L2_CID_EXPOSURE_AUTO
        || control.id == V4L2_CID_FOCUS_AUTO)
        flags |= V4L2_CTRL_FLAG_UPDATE;
    return flags;
}

PictureSettings PictureOf(const std::vector<EmulatedControl>& controls) {
    PictureSettings picture;
    picture.brightness = ValueOf(controls, V4L2_CID_BRIGHTNESS, picture.brightness);
    picture.contrast = ValueOf(controls, V4L2_CID_CONTRAST, picture.contrast);
    picture.saturation = ValueOf(controls, V4L2_CID_SATURATION, picture.saturation);
    picture.gain = ValueOf(controls, V4L2_CID_GAIN, picture.gain);
    return picture;
}

} // namespace v4l2_emulator
