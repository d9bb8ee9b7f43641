// The property store of one camera: "FriendlyName", "Description" and "DevicePath".
#pragma once

#include "platform/media/camera_list.h"
#include "platform/media/devices.h"
#include "platform/media/gst/media_object.h"

namespace platform::media::gst {

class PropertyBag final : public MediaObject<IPropertyBag> {
public:
    explicit PropertyBag(const CameraDescription& camera) : camera_(camera) { }

    HRESULT Read(LPCOLESTR name, VARIANT* value, IUnknown* errorLog) override;

private:
    ~PropertyBag() override = default;

    CameraDescription camera_;
};

} // namespace platform::media::gst
