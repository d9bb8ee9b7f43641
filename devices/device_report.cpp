#include "devices/device_report.h"

#include "shell/capture_dialog.h"

CString DeviceReportText(
    const CString& friendlyName, const CString& description, LONG videoWidth, LONG videoHeight) {
    CString size;
    size.Format(u"%d x %d", videoWidth, videoHeight);
    return u"FriendlyName: " + friendlyName + u"\nDeviceName: " + description + u"\nScreen Size: "
        + size;
}

void CCaptureDialog::OnDeviceProperties() {
    ShowError(DeviceReportText(m_friendlyName, m_description, m_videoWidth, m_videoHeight));
}
