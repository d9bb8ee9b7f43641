// Names one camera of an enumeration; binds its property store or its filter.
#pragma once

#include "platform/com/error_reason.h"
#include "platform/media/camera_list.h"
#include "platform/media/devices.h"
#include "platform/media/gst/media_object.h"

namespace platform::media::gst {

class Moniker final : public MediaObject<IMoniker, IErrorReason> {
public:
    explicit Moniker(const CameraDescription& camera) : camera_(camera) { }

    // E_FAIL for a camera whose store cannot be bound; E_NOINTERFACE for other than IPropertyBag.
    HRESULT BindToStorage(
        IUnknown* bindContext, IMoniker* left, REFIID iid, void** object) override;
    // VFW_E_DEVICE_IN_USE while another filter of the camera lives, or another process streams a
    // V4L2 camera; E_FAIL for a camera that
    // cannot be bound or whose elements cannot be made; E_NOINTERFACE for other than IBaseFilter;
    // E_ACCESSDENIED for a node the user may not open, with a reason that names it and its group.
    HRESULT BindToObject(IUnknown* bindContext, IMoniker* left, REFIID iid, void** object) override;
    // Why the last BindToObject failed, where that is known.
    HRESULT GetErrorReason(HRESULT* result, BSTR* reason) override;

private:
    ~Moniker() override = default;

    CameraDescription camera_;
    ErrorReason lastError_;
};

} // namespace platform::media::gst
