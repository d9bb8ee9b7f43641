// The audio input category of the device enumerator: a snapshot of the microphones, a moniker for
// each, and its property store.
#pragma once

#include <vector>

#include "platform/com/error_reason.h"
#include "platform/media/devices.h"
#include "platform/media/gst/media_object.h"
#include "platform/media/microphone_list.h"

namespace platform::media::gst {

class MicrophoneEnumeration final : public MediaObject<IEnumMoniker> {
public:
    explicit MicrophoneEnumeration(std::vector<MicrophoneDescription> microphones)
        : microphones_(std::move(microphones)) { }

    HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) override;
    HRESULT Reset() override;

private:
    ~MicrophoneEnumeration() override = default;

    std::vector<MicrophoneDescription> microphones_;
    size_t position_ = 0;
};

class MicrophoneMoniker final : public MediaObject<IMoniker, IErrorReason> {
public:
    explicit MicrophoneMoniker(const MicrophoneDescription& mic) : mic_(mic) { }

    // A store with "FriendlyName", "Description", "DevicePath", "BusPath", "Identity" and
    // "DefaultSource" (yes or no).
    HRESULT BindToStorage(
        IUnknown* bindContext, IMoniker* left, REFIID iid, void** object) override;
    // The microphone's filter, once its source has opened; E_FAIL with the reason the sound
    // server or Linux gave when it cannot.
    HRESULT BindToObject(IUnknown* bindContext, IMoniker* left, REFIID iid, void** object) override;
    HRESULT GetErrorReason(HRESULT* result, BSTR* reason) override;

private:
    ~MicrophoneMoniker() override = default;

    MicrophoneDescription mic_;
    ErrorReason lastError_;
};

class MicrophonePropertyBag final : public MediaObject<IPropertyBag> {
public:
    explicit MicrophonePropertyBag(const MicrophoneDescription& mic) : mic_(mic) { }

    HRESULT Read(LPCOLESTR name, VARIANT* value, IUnknown* errorLog) override;

private:
    ~MicrophonePropertyBag() override = default;

    MicrophoneDescription mic_;
};

} // namespace platform::media::gst
