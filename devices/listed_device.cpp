/*
 * Finds where a camera chosen from a list of names now sits in a device enumeration, matching
 * friendly names and telling same-named cameras apart by how many share the name before it.
 */
#include "devices/listed_device.h"

#include <algorithm>

#include "platform/com/com_ref.h"
#include "platform/com/variant.h"

namespace {

// The list holds each name cut to what ReadDeviceInfo keeps of it.
constexpr UINT kListedNameUnits = 127;

// Empty when the property bag or the name cannot be read.
CString FriendlyNameOf(IMoniker* moniker) {
    ComRef<IPropertyBag> bag;
    if (moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.receiveVoid()) != S_OK)
        return {};
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    CString name;
    if (bag->Read(u"FriendlyName", &value, nullptr) == S_OK && value.vt == VT_BSTR && value.bstrVal)
        name = CString(value.bstrVal,
            static_cast<int>(std::min(SysStringLen(value.bstrVal), kListedNameUnits)));
    VariantClear(&value);
    return name;
}

} // namespace

int32_t FindListedDevice(IEnumMoniker* devices, const CStringArray& names, int32_t listed) {
    const CString& name = names[listed];
    int before = 0;
    for (int32_t i = 0; i < listed; ++i) {
        if (names[i] == name)
            ++before;
    }
    ComRef<IMoniker> moniker;
    for (int32_t position = 0; devices->Next(1, moniker.receive(), nullptr) == S_OK; ++position) {
        // Only name matches count down: for names ["Cam", "Cam"] and listed 1, before is 1, the
        // first Cam takes it to 0 and the second is returned.
        if (FriendlyNameOf(moniker.get()) == name && before-- == 0)
            return position;
    }
    return -1;
}
