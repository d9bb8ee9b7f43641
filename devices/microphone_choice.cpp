/*
 * Lists the system's audio capture devices with the properties a choice needs, and picks one for a
 * camera: the microphone kept for it in the settings, or, when none is kept, the platform's
 * default for the camera's device path. Indexes in a choice refer to positions in the vector
 * ListMicrophones returned.
 */
#include "devices/microphone_choice.h"

#include "devices/kept_settings.h"
#include "platform/com/com.h"
#include "platform/com/utf8.h"
#include "platform/media/audio_capture.h"
#include "platform/media/guids.h"
#include "platform/media/microphone_list.h"

namespace {

// Empty when the bag lacks the property or it is not a string; the string is kept whole, uncut.
CString TextProperty(IPropertyBag* bag, const OLECHAR* name) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    CString text;
    if (bag->Read(name, &value, nullptr) == S_OK && value.vt == VT_BSTR && value.bstrVal)
        text = CString(value.bstrVal, static_cast<int>(SysStringLen(value.bstrVal)));
    VariantClear(&value);
    return text;
}

std::string Utf8(const CString& text) {
    return platform::Utf16ToUtf8(std::u16string_view(text));
}

} // namespace

std::vector<CListedMicrophone> ListMicrophones() {
    std::vector<CListedMicrophone> microphones;
    ComRef<ICreateDevEnum> devices;
    if (CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
            devices.receiveVoid())
        != S_OK)
        return microphones;
    ComRef<IEnumMoniker> found;
    // An empty category gives S_FALSE and no enumerator; that, like any failure, yields an empty
    // list.
    if (devices->CreateClassEnumerator(CLSID_AudioInputDeviceCategory, found.receive(), 0) != S_OK
        || !found)
        return microphones;
    ComRef<IMoniker> moniker;
    while (found->Next(1, moniker.receive(), nullptr) == S_OK) {
        ComRef<IPropertyBag> bag;
        // A device whose properties cannot be bound is left out, so positions here need not match
        // the enumeration's.
        if (moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.receiveVoid()) != S_OK)
            continue;
        CListedMicrophone mic;
        mic.name = TextProperty(bag.get(), u"FriendlyName");
        mic.identity = TextProperty(bag.get(), u"Identity");
        mic.busPath = TextProperty(bag.get(), u"BusPath");
        // Only the exact value "yes" marks the default source.
        mic.isDefault = TextProperty(bag.get(), u"DefaultSource") == CString(u"yes");
        mic.moniker = moniker;
        microphones.push_back(std::move(mic));
    }
    return microphones;
}

std::optional<size_t> DefaultMicrophoneOf(
    const std::vector<CListedMicrophone>& microphones, const CString& cameraPath) {
    // Descriptions keep the list's order, so the index the platform returns names an entry of
    // `microphones`.
    std::vector<platform::media::MicrophoneDescription> described;
    for (const CListedMicrophone& mic : microphones) {
        platform::media::MicrophoneDescription one;
        one.busPath = Utf8(mic.busPath);
        one.isDefault = mic.isDefault;
        described.push_back(std::move(one));
    }
    return platform::media::DefaultMicrophone(described, Utf8(cameraPath));
}

CMicrophoneChoice ChooseMicrophone(const std::vector<CListedMicrophone>& microphones,
    const CString& cameraKey, const CString& cameraPath) {
    CMicrophoneChoice choice;
    const std::optional<std::string> kept = CKeptSettings::Get().MicrophoneOf(cameraKey);
    if (!kept) {
        choice.listed = DefaultMicrophoneOf(microphones, cameraPath);
        return choice;
    }
    // The kept "no sound" choice returns without setting listed or missing.
    if (*kept == kNoMicrophone)
        return choice;
    // The kept identity is UTF-8; it is compared in UTF-16 with each listed identity, and the
    // first equal one wins.
    const CString identity(platform::Utf8ToUtf16(*kept));
    for (size_t i = 0; i < microphones.size(); ++i) {
        if (microphones[i].identity == identity) {
            choice.listed = i;
            return choice;
        }
    }
    // A kept microphone not in the list now is reported as missing rather than replaced by the
    // default.
    choice.missing = identity;
    return choice;
}
