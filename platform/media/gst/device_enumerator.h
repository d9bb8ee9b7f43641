// The system device enumerator and the enumeration of camera monikers it hands out.
#pragma once

#include <vector>

#include "platform/com/error_reason.h"
#include "platform/media/camera_list.h"
#include "platform/media/devices.h"
#include "platform/media/gst/media_object.h"

namespace platform::media::gst {

class DeviceEnumerator final : public MediaObject<ICreateDevEnum, IErrorReason> {
public:
    DeviceEnumerator() = default;

    HRESULT CreateClassEnumerator(
        REFCLSID category, IEnumMoniker** enumerator, DWORD flags) override;
    HRESULT GetErrorReason(HRESULT* result, BSTR* reason) override;

private:
    ~DeviceEnumerator() override = default;

    ErrorReason lastError_;
};

// A snapshot of the cameras, taken when the enumeration is made.
class CameraEnumeration final : public MediaObject<IEnumMoniker> {
public:
    explicit CameraEnumeration(std::vector<CameraDescription> cameras)
        : cameras_(std::move(cameras)) { }

    HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) override;
    HRESULT Reset() override;

private:
    ~CameraEnumeration() override = default;

    std::vector<CameraDescription> cameras_;
    size_t position_ = 0;
};

} // namespace platform::media::gst
