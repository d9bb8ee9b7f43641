/*
 * Hands out a microphone or camera enumeration according to the category; any other category gives
 * S_FALSE with a null enumerator. The device list is read once, when the enumeration is made. A
 * camera listing refusal is kept as E_ACCESSDENIED for GetErrorReason, even when some cameras were
 * found. CameraEnumeration::Next makes a new Moniker for each camera it hands out.
 */
#include "platform/media/gst/device_enumerator.h"

#include "platform/com/fault_point.h"
#include "platform/media/audio_capture.h"
#include "platform/media/gst/microphone_moniker.h"
#include "platform/media/gst/moniker.h"
#include "platform/media/microphone_list.h"

namespace platform::media::gst {

HRESULT DeviceEnumerator::CreateClassEnumerator(
    REFCLSID category, IEnumMoniker** enumerator, DWORD) {
    if (auto injected = platform::InjectedResult("ICreateDevEnum::CreateClassEnumerator"))
        return *injected;
    if (!enumerator)
        return E_POINTER;
    *enumerator = nullptr;
    lastError_.Clear();
    if (category == CLSID_AudioInputDeviceCategory) {
        std::vector<MicrophoneDescription> microphones = CurrentMicrophones();
        if (microphones.empty())
            return S_FALSE;
        *enumerator = new MicrophoneEnumeration(std::move(microphones));
        return S_OK;
    }
    if (!(category == CLSID_VideoInputDeviceCategory))
        return S_FALSE;
    std::u16string refusal;
    std::vector<CameraDescription> cameras = CurrentCameras(&refusal);
    if (!refusal.empty())
        lastError_.Keep(E_ACCESSDENIED, std::move(refusal));
    if (cameras.empty())
        return S_FALSE;
    *enumerator = new CameraEnumeration(std::move(cameras));
    return S_OK;
}

HRESULT DeviceEnumerator::GetErrorReason(HRESULT* result, BSTR* reason) {
    return lastError_.Tell(result, reason);
}

HRESULT CameraEnumeration::Next(ULONG count, IMoniker** monikers, ULONG* fetched) {
    if (auto injected = platform::InjectedResult("IEnumMoniker::Next"))
        return *injected;
    if (!monikers)
        return E_POINTER;
    // Asking for more than one moniker requires fetched, so the caller can learn how many came
    // back.
    if (count != 1 && !fetched)
        return E_INVALIDARG;
    ULONG handed = 0;
    while (handed < count && position_ < cameras_.size())
        monikers[handed++] = new Moniker(cameras_[position_++]);
    if (fetched)
        *fetched = handed;
    // Fewer than count monikers, for example 1 of 3 when one camera is left, gives S_FALSE.
    return handed == count ? S_OK : S_FALSE;
}

HRESULT CameraEnumeration::Reset() {
    if (auto injected = platform::InjectedResult("IEnumMoniker::Reset"))
        return *injected;
    // Rewinds only. The camera snapshot is not read again.
    position_ = 0;
    return S_OK;
}

} // namespace platform::media::gst
