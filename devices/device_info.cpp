// Reading a device's strings and rebuilding the list of device names.
#include "platform/com/com.h"
#include "platform/com/com_ref.h"
#include "platform/com/error_reason.h"
#include "shell/capture_dialog.h"

namespace {

// Property values pass through a buffer of this many UTF-16 units, terminator included.
constexpr int kPropertyBufferUnits = 128;

// Reads string property `name` of `bag` into `buffer`, cut to fit; empty when the device lacks it.
void ReadStringProperty(
    IPropertyBag* bag, const OLECHAR* name, OLECHAR (&buffer)[kPropertyBufferUnits]) {
    buffer[0] = u'\0';
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    bag->Read(name, &value, nullptr);
    if (value.vt == VT_BSTR && value.bstrVal) {
        UINT length = SysStringLen(value.bstrVal);
        if (length > kPropertyBufferUnits - 1)
            length = kPropertyBufferUnits - 1;
        for (UINT i = 0; i < length; ++i)
            buffer[i] = value.bstrVal[i];
        buffer[length] = u'\0';
    }
    VariantClear(&value);
}

} // namespace

CString CCaptureDialog::ReadDeviceInfo(IPropertyBag* propertyBag) {
    OLECHAR friendlyName[kPropertyBufferUnits];
    OLECHAR description[kPropertyBufferUnits];
    OLECHAR devicePath[kPropertyBufferUnits];
    if (!propertyBag)
        return m_friendlyName;
    ReadStringProperty(propertyBag, u"FriendlyName", friendlyName);
    ReadStringProperty(propertyBag, u"Description", description);
    ReadStringProperty(propertyBag, u"DevicePath", devicePath);
    m_friendlyName = friendlyName;
    m_description = description;
    m_devicePath = devicePath;
    return m_friendlyName;
}

IEnumMoniker* CCaptureDialog::OpenVideoInputDevices() {
    ICreateDevEnum* deviceEnumerator = nullptr;
    HRESULT created = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
        IID_ICreateDevEnum, reinterpret_cast<void**>(&deviceEnumerator));
    if (created != S_OK) {
        ReportCreateInstanceError(created);
        return nullptr;
    }
    IEnumMoniker* devices = nullptr;
    deviceEnumerator->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &devices, 0);
    // Cameras the user may not use are left out of the list, and why is told.
    const CString refused = ErrorReasonOf(deviceEnumerator);
    deviceEnumerator->Release();
    if (!refused.IsEmpty())
        ShowError(refused);
    if (!devices)
        return nullptr;
    if (devices->Reset() != S_OK) {
        ShowError(u"The system can not reset the enumeration sequence to the beginning.");
        devices->Release();
        return nullptr;
    }
    return devices;
}

void CCaptureDialog::RefreshDeviceList() {
    ComRef<IEnumMoniker> devices(OpenVideoInputDevices());
    if (!devices)
        return;
    m_deviceNames.RemoveAll();
    IMoniker* moniker = nullptr;
    while (devices->Next(1, &moniker, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        // A device whose store cannot be bound keeps its place in the list under an empty name.
        if (moniker->BindToStorage(
                nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag))
            == S_OK) {
            m_deviceNames.Add(ReadDeviceInfo(bag));
            bag->Release();
        } else {
            m_deviceNames.Add(CString());
        }
        SafeRelease(&moniker);
    }
}
