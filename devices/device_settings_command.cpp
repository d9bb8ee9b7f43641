// Device › Settings: the panel of the shown camera's own controls, beside the picture. It goes with
// the graph whose camera it sets; one open when the mode changes or another camera is chosen is
// opened again where it was, for the camera now shown.
#include "devices/camera_settings_layout.h"
#include "devices/camera_settings_panel.h"
#include "platform/com/com_ref.h"
#include "shell/capture_dialog.h"

void CCaptureDialog::OnDeviceSettings() {
    if (!m_deviceFilter)
        return;
    if (m_settingsPanel && m_settingsPanel->IsWindowVisible()) {
        m_settingsPanel->ShowWindow(SW_SHOW);
        return;
    }
    m_settingsPanel.reset();
    if (!OpenSettingsPanel(nullptr))
        ShowError(kNoSettingsText);
}

bool CCaptureDialog::OpenSettingsPanel(const RECT* place) {
    if (!m_deviceFilter)
        return false;
    ComRef<IAMCameraControlSet> controls;
    if (m_deviceFilter->QueryInterface(IID_IAMCameraControlSet, controls.receiveVoid()) != S_OK)
        controls.reset();
    auto panel = std::make_unique<CCameraSettingsPanel>(controls.get(), m_cameraKey);
    if (!panel->Open(place != nullptr))
        return false;
    if (place)
        panel->SetWindowPos(nullptr, place->left, place->top, 0, 0, SWP_NOSIZE);
    m_settingsPanel = std::move(panel);
    return true;
}
