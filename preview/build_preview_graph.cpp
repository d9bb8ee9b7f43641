// The preview graph of start-up: the first device, through the Sample Grabber, into the window.
#include "platform/com/com_ref.h"
#include "shell/capture_dialog.h"

namespace {

// Shared by the property-bag failure below and by ShowCamera.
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
    // Names are added to m_deviceNames in enumeration order, so index 0 there matches the first
    // moniker fetched after Reset. A device whose property bag cannot be bound ends start-up with
    // an error.
    while (devices->Next(1, moniker.receive(), nullptr) == S_OK) {
        ComRef<IPropertyBag> names;
        if (moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, names.receiveVoid())
            != S_OK) {
            ShowError(kPropertyBagText);
            return false;
        }
        m_deviceNames.Add(ReadDeviceInfo(names.get()));
    }
    // Rewinds the same enumeration so that the first device can be fetched again and shown.
    if (devices->Reset() != S_OK) {
        ShowError(u"The system can not reset the enumeration sequence to the beginning.");
        return false;
    }
    m_selectedDevice = 0;
    // With no device, start-up ends here without a message.
    if (devices->Next(1, moniker.receive(), nullptr) != S_OK)
        return false;
    devices.reset();
    if (!ShowCamera(moniker.get(), kPropertyBagText))
        return false;
    SafeRelease(&m_videoWindow);
    return true;
}
