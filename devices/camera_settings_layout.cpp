/*
 * Builds the settings panel's dialog template from the driver's control list, walking it once and
 * moving a y position down row by row. Each control's name is copied into the layout's deque, and
 * the templates keep pointers into those copies, so the layout must outlive any dialog made from
 * it. Window ids come from SettingsControlId and SettingsValueId, which the panel uses to find
 * each row's windows again.
 */
#include "devices/camera_settings_layout.h"

#include "platform/window/constants.h"
#include "resources/resource.h"

using platform::window::ControlKind;
using platform::window::ControlTemplate;

namespace {

// Dialog units; the columns sit side by side inside the 250 width: names from 11 to 95, controls
// from 98 to 210, values from 214 to 243.
constexpr int kWidth = 250;
constexpr int kMargin = 7;
constexpr int kNameWidth = 88;
constexpr int kControlX = 98;
constexpr int kControlWidth = 112;
constexpr int kValueX = 214;
constexpr int kValueWidth = 29;
constexpr int kRowHeight = 16;
constexpr int kHeadingHeight = 12;

const char16_t* GroupHeading(LONG group) {
    return group == CameraControl_Group_Camera ? u"Camera Controls" : u"User Controls";
}

ControlKind KindOf(const CameraControlInfo& control) {
    switch (control.kind) {
    case CameraControl_Boolean:
        return ControlKind::CheckBox;
    case CameraControl_Menu:
        return ControlKind::ComboBox;
    case CameraControl_Button:
        return ControlKind::PushButton;
    default:
        return ControlKind::Slider;
    }
}

} // namespace

const char16_t* const kNoSettingsText = u"This camera has no settings of its own.";
const char16_t* const kCameraGoneText = u"The camera has gone.";

int SettingsControlId(size_t index) {
    // Two ids a row: row 0 takes FIRST and FIRST+1, row 1 takes FIRST+2 and FIRST+3, so a slider's
    // value text never meets the next row's control.
    return IDC_SETTINGS_FIRST + 2 * static_cast<int>(index);
}

int SettingsValueId(size_t index) {
    return SettingsControlId(index) + 1;
}

void LayOutCameraSettings(
    const std::vector<CameraControlInfo>& controls, CameraSettingsLayout* layout) {
    std::vector<ControlTemplate> rows;
    int y = kMargin;
    LONG group = 0;
    for (size_t index = 0; index < controls.size(); ++index) {
        const CameraControlInfo& control = controls[index];
        // The first control always gets a heading, even in group 0. Example: two camera controls
        // then one user control put a heading at y 7, rows at 19 and 35, a heading at 51 and a row
        // at 63, ending at 79.
        if (index == 0 || control.group != group) {
            group = control.group;
            rows.push_back({ ControlKind::Static, -1, GroupHeading(group), kMargin, y,
                kWidth - 2 * kMargin, 8, SS_NOPREFIX });
            y += kHeadingHeight;
        }
        const std::u16string& name = layout->texts.emplace_back(control.name);
        const ControlKind kind = KindOf(control);
        // A button carries its name as its own caption, so its label cell stays empty.
        const bool button = kind == ControlKind::PushButton;
        rows.push_back({ ControlKind::Static, -1, button ? u"" : name.c_str(), kMargin + 4, y + 3,
            kNameWidth - 4, 8, SS_NOPREFIX });
        rows.push_back({ kind, SettingsControlId(index), button ? name.c_str() : u"", kControlX, y,
            kControlWidth, 14, WS_TABSTOP });
        if (kind == ControlKind::Slider) {
            rows.push_back({ ControlKind::Static, SettingsValueId(index), u"", kValueX, y + 3,
                kValueWidth, 8, SS_NOPREFIX });
        }
        y += kRowHeight;
    }
    if (controls.empty()) {
        rows.push_back({ ControlKind::Static, -1, kNoSettingsText, kMargin, y, kWidth - 2 * kMargin,
            8, SS_NOPREFIX });
        y += 8 + kMargin;
    } else {
        // Continuing the example, y 79 becomes 83, Defaults sits at 83, and the dialog is 104
        // units tall; the status text fills the width left of Defaults.
        y += 4;
        rows.push_back({ ControlKind::Static, IDC_SETTINGS_STATUS, u"", kMargin, y + 3,
            kWidth - 3 * kMargin - 60, 8, SS_NOPREFIX });
        rows.push_back({ ControlKind::PushButton, IDC_SETTINGS_DEFAULTS, u"Defaults",
            kWidth - kMargin - 60, y, 60, 14, WS_TABSTOP });
        y += 14 + kMargin;
    }
    layout->dialog = { IDD_CAMERA_SETTINGS, kWidth, y, u"Settings", 0, 8, u"MS Shell Dlg",
        DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, std::move(rows) };
}
