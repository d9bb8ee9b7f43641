/*
 * Builds the text that Device › Properties shows, and the sentence for a camera whose picture
 * cannot be shown. DeliveredModeText and UnshowableCameraText both read the device filter's
 * current mode through ReadDeliveredMode, which asks the filter's IAMStreamConfig for its format.
 * FormatName turns that mode's subtype into a name. OnDeviceProperties joins the device lines, the
 * mode lines and SoundReportText into a single ShowError call.
 */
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

namespace {

// Reads the device filter's mode into `type`; it stays empty without one.
void ReadDeliveredMode(IBaseFilter* deviceFilter, MediaTypeGuard& type) {
    ComRef<IAMStreamConfig> config;
    if (deviceFilter
        && deviceFilter->QueryInterface(IID_IAMStreamConfig, config.receiveVoid()) == S_OK)
        config->GetFormat(type.receive());
}

// A format's name for the user; empty for a mode that names no format.
CString FormatName(const GUID& subtype) {
    if (subtype == GUID_NULL)
        return {};
    return PixelFormatName(subtype);
}

} // namespace

CString DeliveredModeText(IBaseFilter* deviceFilter) {
    MediaTypeGuard type;
    ReadDeliveredMode(deviceFilter, type);
    // The format block is read as a VIDEOINFOHEADER only when it is that type and at least that
    // large. Any other mode, or none, adds no lines to the report.
    if (!type || !(type->formattype == FORMAT_VideoInfo) || !type->pbFormat
        || type->cbFormat < sizeof(VIDEOINFOHEADER))
        return {};
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
    const CString format = FormatName(type->subtype);
    // A mode whose subtype is GUID_NULL reads "Format: none" rather than an empty name.
    return u"\nFormat: " + (format.IsEmpty() ? CString(u"none") : format) + u"\nFrame Rate: "
        + FrameRateText(info->AvgTimePerFrame) + u" fps";
}

CString UnshowableCameraText(const CString& camera, IBaseFilter* deviceFilter) {
    MediaTypeGuard type;
    ReadDeliveredMode(deviceFilter, type);
    // No mode, or a GUID_NULL subtype, reads "no format" in the sentence.
    CString format = type ? FormatName(type->subtype) : CString();
    if (format.IsEmpty())
        format = u"no format";
    return CString(u"The camera \"" + camera.str() + u"\" delivers " + format.str()
        + u", which Camlark cannot show.");
}

void CCaptureDialog::OnDeviceProperties() {
    ShowError(DeviceReportText(m_friendlyName, m_description, m_videoWidth, m_videoHeight)
        + DeliveredModeText(m_deviceFilter) + SoundReportText());
}
