// The preview graph of start-up: the first device, through the Sample Grabber, into the window.
#include "devices/device_in_use.h"
#include "platform/com/com_ref.h"
#include "preview/picture_place.h"
#include "shell/capture_dialog.h"

namespace {

constexpr const OLECHAR* kPropertyBagText
    = u"The system can not create an instance of IPropertyBag.";

} // namespace

bool CCaptureDialog::BuildPreviewGraph() {
    if (!CreatePreviewObjects())
        return false;
    ComRef<IEnumMoniker> devices(OpenVideoInputDevices());
    if (!devices)
        return false;

    ComRef<IMoniker> moniker;
    while (devices->Next(1, moniker.receive(), nullptr) == S_OK) {
        ComRef<IPropertyBag> names;
        if (moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, names.receiveVoid())
            != S_OK) {
            ShowError(kPropertyBagText);
            return false;
        }
        m_deviceNames.Add(ReadDeviceInfo(names.get()));
    }
    if (devices->Reset() != S_OK) {
        ShowError(u"The system can not reset the enumeration sequence to the beginning.");
        return false;
    }
    m_selectedDevice = 0;
    if (devices->Next(1, moniker.receive(), nullptr) != S_OK)
        return false;
    HRESULT bound = moniker->BindToObject(
        nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&m_deviceFilter));
    if (bound != S_OK) {
        ShowError(DeviceBindFailureText(
            moniker.get(), bound, u"The system can not create an instance of IBaseFilter."));
        return false;
    }
    HRESULT added = m_graph->AddFilter(m_deviceFilter, u"Device Filter");
    if (added != S_OK) {
        ReportAddFilterError(added);
        return false;
    }
    ComRef<IPropertyBag> bag;
    if (moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.receiveVoid()) != S_OK) {
        ShowError(kPropertyBagText);
        return false;
    }
    moniker.reset();
    devices.reset();

    const bool connected = ConnectPreview(bag.get());
    m_graphCamera = m_friendlyName;
    if (!connected)
        return false;
    if (m_videoWindow->put_Owner(reinterpret_cast<OAHWND>(m_hWnd)) != S_OK)
        return false;
    if (m_videoWindow->put_WindowStyle(static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS)) != S_OK)
        return false;
    const PicturePlacement shown = PicturePlace(*this, m_videoWidth, m_videoHeight);
    if (m_videoWindow->SetWindowPosition(0, 0, shown.width, shown.height) != S_OK)
        return false;
    if (!RunGraph())
        return false;
    ApplyKeptControls();
    SafeRelease(&m_videoWindow);
    return true;
}
