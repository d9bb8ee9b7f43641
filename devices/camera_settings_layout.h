// The camera settings panel's template, laid out from the camera's controls: a heading where the
// driver's group changes, then a row a control (its name; its slider, check box, list or button;
// a slider's value), and the Defaults button under them.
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

// The window numbers of row `index`: its control, and the text showing a slider's value.
int SettingsControlId(size_t index);
int SettingsValueId(size_t index);

// Lays out the panel for `controls`, in the driver's order, into `layout`; for no controls, the
// panel says that the camera has none.
void LayOutCameraSettings(
    const std::vector<CameraControlInfo>& controls, CameraSettingsLayout* layout);
