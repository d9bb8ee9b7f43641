// Device › Select Capture Device: choose a device and switch the preview to it.
#include "devices/listed_device.h"
#include "devices/select_device_dialog.h"
#include "platform/com/com_ref.h"
#include "shell/capture_dialog.h"
#include "shell/fault_texts.h"

void CCaptureDialog::OnDeviceSelect() {
    CSelectDeviceDialog select;
    select.m_owner = this;
    if (select.DoModal() != IDOK)
        return;
    int32_t position = select.m_selection;
    // A camera that went while the list was shown is told, and the picture shown stays: the
    // switch would throw it away first.
    if (position >= 0 && position < m_deviceNames.GetSize()) {
        ComRef<IEnumMoniker> devices(OpenVideoInputDevices());
        position
            = devices ? FindListedDevice(devices.get(), m_deviceNames, select.m_selection) : -1;
        if (position < 0) {
            ShowError(CameraGoneText(m_deviceNames[select.m_selection]));
            return;
        }
        // Cameras before it went: the list follows the enumeration again.
        if (position != select.m_selection)
            RefreshDeviceList();
    }
    m_selectedDevice = position;
    RebuildPreviewGraph();
}
