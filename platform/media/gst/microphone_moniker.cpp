/*
 * Implements the microphone category: Next wraps each snapshot entry in a new moniker,
 * BindToStorage gives a property bag holding a copy of the same description, and BindToObject
 * opens an audio source filter for it once GStreamer has started. Every method asks its named
 * fault point first, and the moniker keeps the reason of its last failed bind for GetErrorReason.
 */
#include "platform/media/gst/microphone_moniker.h"

#include <string_view>

#include "platform/com/fault_point.h"
#include "platform/com/utf8.h"
#include "platform/media/filters.h"
#include "platform/media/gst/audio_source_filter.h"
#include "platform/media/gst/gst_runtime.h"

namespace platform::media::gst {

HRESULT MicrophoneEnumeration::Next(ULONG count, IMoniker** monikers, ULONG* fetched) {
    if (auto injected = platform::InjectedResult("IEnumMoniker::Next"))
        return *injected;
    if (!monikers)
        return E_POINTER;
    // A call for several monikers needs a count out, while a call for one may go without, since
    // S_OK alone then says it was handed.
    if (count != 1 && !fetched)
        return E_INVALIDARG;
    ULONG handed = 0;
    while (handed < count && position_ < microphones_.size())
        monikers[handed++] = new MicrophoneMoniker(microphones_[position_++]);
    if (fetched)
        *fetched = handed;
    // Example: count 3 with 2 microphones left hands 2, sets fetched to 2 and returns S_FALSE;
    // after that, each call hands none until Reset.
    return handed == count ? S_OK : S_FALSE;
}

HRESULT MicrophoneEnumeration::Reset() {
    if (auto injected = platform::InjectedResult("IEnumMoniker::Reset"))
        return *injected;
    position_ = 0;
    return S_OK;
}

HRESULT MicrophoneMoniker::BindToStorage(IUnknown*, IMoniker*, REFIID iid, void** object) {
    if (auto injected = platform::InjectedResult("IMoniker::BindToStorage"))
        return *injected;
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IPropertyBag))
        return E_NOINTERFACE;
    *object = static_cast<IPropertyBag*>(new MicrophonePropertyBag(mic_));
    return S_OK;
}

HRESULT MicrophoneMoniker::BindToObject(IUnknown*, IMoniker*, REFIID iid, void** object) {
    // Cleared first, so a reason kept by an earlier bind never outlives a later call.
    lastError_.Clear();
    if (auto injected = platform::InjectedResult("IMoniker::BindToObject"))
        return *injected;
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IBaseFilter))
        return E_NOINTERFACE;
    if (!EnsureGstreamer())
        return E_FAIL;
    std::string reason;
    // Opening first yields the sound server's or Linux's reason; if Create then fails, the fault
    // is taken to be a missing plugin element.
    if (!AudioSourceFilter::TryOpen(mic_, &reason)) {
        lastError_.Keep(E_FAIL, platform::Utf8ToUtf16(reason));
        return E_FAIL;
    }
    AudioSourceFilter* filter = AudioSourceFilter::Create(mic_);
    if (!filter) {
        lastError_.Keep(E_FAIL, u"an element of GStreamer's audio plugins is missing");
        return E_FAIL;
    }
    *object = static_cast<IBaseFilter*>(filter);
    return S_OK;
}

HRESULT MicrophoneMoniker::GetErrorReason(HRESULT* result, BSTR* reason) {
    return lastError_.Tell(result, reason);
}

HRESULT MicrophonePropertyBag::Read(LPCOLESTR name, VARIANT* value, IUnknown*) {
    std::u16string_view property = name ? std::u16string_view(name) : std::u16string_view();
    if (auto injected = platform::InjectedResult("IPropertyBag::Read", property))
        return *injected;
    if (!name || !value)
        return E_POINTER;
    const std::string* text = nullptr;
    if (property == u"FriendlyName")
        text = &mic_.friendlyName;
    else if (property == u"Description")
        text = &mic_.description;
    else if (property == u"DevicePath")
        text = &mic_.devicePath;
    else if (property == u"BusPath")
        text = &mic_.busPath;
    else if (property == u"Identity")
        text = &mic_.identity;
    // The flag is spelled as yes or no in a local string that stays alive as long as text may
    // point at it.
    const std::string isDefault = mic_.isDefault ? "yes" : "no";
    if (property == u"DefaultSource")
        text = &isDefault;
    // Unknown names are refused, and so is a variant already holding something other than a string
    // or nothing.
    if (!text || (value->vt != VT_BSTR && value->vt != VT_EMPTY))
        return E_INVALIDARG;
    std::u16string wide = platform::Utf8ToUtf16(*text);
    BSTR copy = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!copy)
        return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    value->bstrVal = copy;
    return S_OK;
}

} // namespace platform::media::gst
