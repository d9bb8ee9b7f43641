/*
 * Builds the key a camera's settings are filed under from its property bag, trying identities from
 * most to least stable. It uses the last path part of "ById", then "PipeWireNode", then, for a
 * "DevicePath" starting with "virtual:", the friendly name, and otherwise "Description" with the
 * friendly name. Each kind gets its own prefix, so two kinds never yield the same key.
 */
#include "devices/camera_key.h"

namespace {

CString StringProperty(IPropertyBag* bag, const OLECHAR* name) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    CString text;
    // A missing property, or one that is not a string, gives an empty text. VariantClear frees the
    // BSTR in both cases.
    if (bag->Read(name, &value, nullptr) == S_OK && value.vt == VT_BSTR && value.bstrVal)
        text = CString(value.bstrVal, static_cast<int>(SysStringLen(value.bstrVal)));
    VariantClear(&value);
    return text;
}

CString AfterLastSlash(const CString& path) {
    const std::u16string_view text(path);
    const size_t slash = text.rfind(u'/');
    // Only the last path part is kept, so "a/b/c" gives "c". A text without a slash is returned
    // whole.
    return slash == std::u16string_view::npos ? path
                                              : CString(std::u16string(text.substr(slash + 1)));
}

} // namespace

CString CameraKeyOf(IPropertyBag* propertyBag) {
    if (!propertyBag)
        return {};
    const CString byId = StringProperty(propertyBag, u"ById");
    if (!byId.IsEmpty())
        return u"by-id " + AfterLastSlash(byId);
    const CString pipeWireNode = StringProperty(propertyBag, u"PipeWireNode");
    if (!pipeWireNode.IsEmpty())
        return u"pipewire " + pipeWireNode;
    const CString name = StringProperty(propertyBag, u"FriendlyName");
    const CString path = StringProperty(propertyBag, u"DevicePath");
    // substr clamps to shorter paths, so a path under 8 characters simply fails the test.
    if (std::u16string_view(path).substr(0, 8) == u"virtual:")
        return u"virtual " + name;
    // An empty Description or name still leaves its separating space in the key.
    return u"v4l2 " + StringProperty(propertyBag, u"Description") + u" " + name;
}

CString CameraPathOf(IPropertyBag* propertyBag) {
    return StringProperty(propertyBag, u"DevicePath");
}
