/*
 * Builds the message for a camera whose filter could not be bound. An access refusal takes the
 * reason the moniker carries, a device in use elsewhere is named by its friendly name when that
 * can be read, and any other failure gets the caller's text.
 */
#include "devices/device_in_use.h"

#include "platform/com/com.h"
#include "platform/com/com_ref.h"
#include "platform/com/error_reason.h"

namespace {

// The device's friendly name, empty when its store or the property cannot be read.
CString FriendlyNameOf(IMoniker* moniker) {
    ComRef<IPropertyBag> bag;
    if (moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.receiveVoid()) != S_OK)
        return CString();
    VARIANT value;
    VariantInit(&value);
    // Asks the property bag for a string value.
    value.vt = VT_BSTR;
    CString name;
    if (bag->Read(u"FriendlyName", &value, nullptr) == S_OK && value.vt == VT_BSTR && value.bstrVal)
        name = CString(value.bstrVal, static_cast<int>(SysStringLen(value.bstrVal)));
    VariantClear(&value);
    return name;
}

} // namespace

CString DeviceBindFailureText(IMoniker* moniker, HRESULT bound, const CString& otherwise) {
    if (bound == E_ACCESSDENIED) {
        const CString denied = ErrorReasonOf(moniker);
        return denied.IsEmpty() ? otherwise : denied;
    }
    // A null moniker also gets the caller's text, as no name can be read from it.
    if (bound != VFW_E_DEVICE_IN_USE || !moniker)
        return otherwise;
    const CString name = FriendlyNameOf(moniker);
    if (name.IsEmpty())
        return u"The camera is in use by another program.";
    return u"The camera \"" + name + u"\" is in use by another program.";
}
