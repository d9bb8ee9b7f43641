// The camera settings panel's template, laid out from the camera's controls: a heading where the
// driver's group changes, then a row a control (its name; its slider, check box, list or button;
// a slider's value), and under them a line of what the panel has to say and the Defaults button.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/media/camera_controls.h"
#include "platform/window/resources.h"

struct CameraSettingsLayout {
    platform::window::DialogTemplate dialog;
    // The texts the template's controls point into; a deque, so that they stay where they are.
    std::deque<std::u16string> texts;
};

// What the panel, and Device › Settings, say of a camera without controls.
extern const char16_t* const kNoSettingsText;
// What the panel says, beside Defaults, once its camera has gone.
extern const char16_t* const kCameraGoneText;

// The window numbers of row `index`: its control, and the text showing a slider's value.
int SettingsControlId(size_t index);
int SettingsValueId(size_t index);

// Lays out the panel for `controls`, in the driver's order, into `layout`; for no controls, the
// panel says that the camera has none.
void LayOutCameraSettings(
    const std::vector<CameraControlInfo>& controls, CameraSettingsLayout* layout);
