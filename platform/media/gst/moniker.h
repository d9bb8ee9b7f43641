// Names one camera of an enumeration; binds its property store or its filter.
#pragma once

#include "platform/media/camera_list.h"
#include "platform/media/devices.h"
#include "platform/media/gst/media_object.h"

namespace platform::media::gst {

class Moniker final : public MediaObject<IMoniker> {
public:
    explicit Moniker(const CameraDescription& camera) : camera_(camera) { }

    // E_FAIL for a camera whose store cannot be bound; E_NOINTERFACE for other than IPropertyBag.
    HRESULT BindToStorage(
        IUnknown* bindContext, IMoniker* left, REFIID iid, void** object) override;
    // VFW_E_DEVICE_IN_USE while another filter of the camera lives, or another process streams a
    // V4L2 camera; E_FAIL for a camera that
    // cannot be bound or whose elements cannot be made; E_NOINTERFACE for other than IBaseFilter.
    HRESULT BindToObject(IUnknown* bindContext, IMoniker* left, REFIID iid, void** object) override;

private:
    ~Moniker() override = default;

    CameraDescription camera_;
};

} // namespace platform::media::gst
