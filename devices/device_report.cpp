#include "devices/device_report.h"

#include "devices/camera_mode_list.h"
#include "platform/com/com_ref.h"
#include "shell/capture_dialog.h"

CString DeviceReportText(
    const CString& friendlyName, const CString& description, LONG videoWidth, LONG videoHeight) {
    CString size;
    size.Format(u"%d x %d", videoWidth, videoHeight);
    return u"FriendlyName: " + friendlyName + u"\nDeviceName: " + description + u"\nScreen Size: "
        + size;
}

CString DeliveredModeText(IBaseFilter* deviceFilter) {
    ComRef<IAMStreamConfig> config;
    MediaTypeGuard type;
    if (!deviceFilter
        || deviceFilter->QueryInterface(IID_IAMStreamConfig, config.receiveVoid()) != S_OK
        || config->GetFormat(type.receive()) != S_OK || !type)
        return {};
    CString text;
    if (type->formattype == FORMAT_VideoInfo && type->pbFormat
        && type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
        text = u"\nFormat: " + PixelFormatName(type->subtype) + u"\nFrame Rate: "
            + FrameRateText(info->AvgTimePerFrame) + u" fps";
    }
    return text;
}

void CCaptureDialog::OnDeviceProperties() {
    ShowError(DeviceReportText(m_friendlyName, m_description, m_videoWidth, m_videoHeight)
        + DeliveredModeText(m_deviceFilter));
}
