// Device › Select Capture Device: choose a device and switch the preview to it.
#include "devices/select_device_dialog.h"
#include "shell/capture_dialog.h"

void CCaptureDialog::OnDeviceSelect() {
    CSelectDeviceDialog select;
    select.m_owner = this;
    if (select.DoModal() == IDOK) {
        m_selectedDevice = select.m_selection;
        RebuildPreviewGraph();
    }
}
