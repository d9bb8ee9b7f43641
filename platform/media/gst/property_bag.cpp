/*
 * Answers IPropertyBag reads of one camera's text properties, each a BSTR made from a UTF-8 string
 * in the camera's copy of its description.
 */
#include "platform/media/gst/property_bag.h"

#include <string_view>

#include "platform/com/fault_point.h"
#include "platform/com/utf8.h"

namespace platform::media::gst {

HRESULT PropertyBag::Read(LPCOLESTR name, VARIANT* value, IUnknown*) {
    std::u16string_view property = name ? std::u16string_view(name) : std::u16string_view();
    // An injected result for this property is returned before the arguments are checked, so it
    // applies even when name or value is null.
    if (auto injected = platform::InjectedResult("IPropertyBag::Read", property))
        return *injected;
    if (!name || !value)
        return E_POINTER;
    const std::optional<std::string>* text = nullptr;
    if (property == u"FriendlyName")
        text = &camera_.friendlyName;
    else if (property == u"Description")
        text = &camera_.description;
    else if (property == u"DevicePath")
        text = &camera_.devicePath;
    else if (property == u"ById")
        text = &camera_.byId;
    else if (property == u"PipeWireNode")
        text = &camera_.pipeWireName;
    // An unknown property name and a property this camera lacks both give E_INVALIDARG.
    if (!text || !text->has_value())
        return E_INVALIDARG;
    // Only a VARIANT that is empty or already typed as a string is filled.
    if (value->vt != VT_BSTR && value->vt != VT_EMPTY)
        return E_INVALIDARG;
    // The UTF-8 text is converted, then copied with its explicit length into a new BSTR that the
    // caller then holds.
    std::u16string wide = platform::Utf8ToUtf16(**text);
    BSTR copy = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!copy)
        return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    value->bstrVal = copy;
    return S_OK;
}

} // namespace platform::media::gst
