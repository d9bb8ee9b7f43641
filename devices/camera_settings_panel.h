// Device › Settings: a panel beside the picture with the camera's own controls, each change set at
// once on the running camera. A control that another one overrides now (exposure while exposure is
// automatic) is greyed; a value the driver refuses is told, and the control shows what the driver
// holds. Each change is kept for the camera (Device › Settings' part of the kept settings). The
// panel follows the driver's own changes (another program, the camera, an automatic control).
#pragma once

#include <deque>
#include <vector>

#include "devices/camera_settings_layout.h"
#include "platform/media/camera_controls.h"
#include "platform/window/dialog.h"

// Posted to the panel when the driver tells control changes (IAMCameraControlSet::GetChange).
constexpr UINT WM_CAMERACONTROLCHANGE = WM_APP + 20;

class CCameraSettingsPanel : public CDialog {
public:
    // Holds a reference to `controls` (null for a camera without them) while it lives; changes
    // are kept under `cameraKey`.
    CCameraSettingsPanel(IAMCameraControlSet* controls, const CString& cameraKey);
    ~CCameraSettingsPanel() override;

    // Reads the camera's controls and shows the panel; false when the camera has none, unless
    // `sayNone`: then the panel shows that it has none.
    bool Open(bool sayNone = false);
    // The window number of the row of the driver's control `id`; 0 when there is none.
    int ControlIdOf(LONG id) const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDefaults();
    void OnTimer(UINT_PTR timerId);
    LRESULT OnControlChange(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    struct Row {
        CameraControlInfo info;
        std::vector<LONG> menuValues; // a menu's values in the order of its list
        LONG value = 0; // the value shown, as the driver held it
        bool read = false; // whether `value` was read from the driver
        // Values this panel set whose change the driver has not told back yet: a dragged
        // slider's own changes are not shown again when they come back late.
        std::deque<LONG> unechoed;
    };
    // The row whose control has window number `windowId`; null when none.
    Row* RowOf(int windowId);
    size_t IndexOf(const Row& row) const;
    // The value the user gave row's control now.
    LONG ChosenValue(const Row& row);
    void Apply(Row& row, LONG value);
    // The camera's controls (buttons left out) with their flags as they are now.
    std::vector<CameraControlInfo> ControlsNow() const;
    // Sets every control that can be set now, the automatic ones or the others, to its default;
    // false once the camera has gone.
    bool SetDefaults(bool automatic);
    // Whether a control that another overrides now holds a value that is not its default.
    bool IsAnyOverriddenOffDefault() const;
    // Lets go each control that an automatic one overrides and sets it to its default; false once
    // the camera has gone.
    bool FreeOverridden();
    // Shows every row as the driver holds it now: values, and greyed where inactive.
    void Refresh();
    // Shows row's value as the driver holds it now.
    void ReadBack(Row& row);
    void Show(size_t index, LONG value);
    void ShowFlags(size_t index, LONG flags);
    // Greys every row and says that the camera has gone; a new graph of the camera opens the
    // panel again.
    void ShowGone();
    // Keeps the value each row shows; the file is written a moment after
    // the last change, so that a dragged slider does not write it at every step.
    void KeepValues();
    void SaveKept();

    IAMCameraControlSet* m_controls;
    std::vector<Row> m_rows;
    CameraSettingsLayout m_layout;
    CString m_cameraKey;
    bool m_unsaved = false;
    bool m_gone = false; // the camera was unplugged
};
