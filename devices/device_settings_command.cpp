// Device › Settings: the panel of the shown camera's own controls, beside the picture. It goes with
// the graph whose camera it sets.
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
    ComRef<IAMCameraControlSet> controls;
    auto panel
        = m_deviceFilter->QueryInterface(IID_IAMCameraControlSet, controls.receiveVoid()) == S_OK
        ? std::make_unique<CCameraSettingsPanel>(controls.get(), m_cameraKey)
        : nullptr;
    if (!panel || !panel->Open()) {
        ShowError(u"This camera has no settings of its own.");
        return;
    }
    m_settingsPanel = std::move(panel);
}
