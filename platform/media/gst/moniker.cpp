/*
 * Binds one camera's description either to a property bag or to a device filter. Both are handed
 * out through HandOut, which asks for the requested interface and drops the creation reference.
 * BindToObject checks in a fixed order: injected fault, null out pointer, interface, failure flags
 * and the GStreamer runtime, access, then the camera's device hold and V4L2 busy state. Only then
 * does it create the filter, moving the hold into it. lastError_ is cleared at the start of each
 * BindToObject, so GetErrorReason speaks only of the latest bind.
 */
#include "platform/media/gst/moniker.h"

#include "platform/com/fault_point.h"
#include "platform/com/utf8.h"
#include "platform/media/filters.h"
#include "platform/media/gst/device_filter.h"
#include "platform/media/gst/gst_runtime.h"
#include "platform/media/gst/property_bag.h"
#include "platform/media/v4l2/v4l2_cameras.h"

namespace platform::media::gst {
namespace {

// Hands out `iid` of a new object holding one reference, then drops that reference.
HRESULT HandOut(IUnknown* made, REFIID iid, void** object) {
    // The caller's reference comes from QueryInterface; on a failed query the Release leaves
    // nothing holding the object.
    HRESULT result = made->QueryInterface(iid, object);
    made->Release();
    return result;
}

} // namespace

HRESULT Moniker::BindToStorage(IUnknown*, IMoniker*, REFIID iid, void** object) {
    // The injected result comes before the null check, so a test can make even a call with a null
    // out pointer return the result it chose.
    if (auto injected = platform::InjectedResult("IMoniker::BindToStorage"))
        return *injected;
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IPropertyBag))
        return E_NOINTERFACE;
    if (camera_.bindToStorageFails)
        return E_FAIL;
    return HandOut(static_cast<IPropertyBag*>(new PropertyBag(camera_)), iid, object);
}

HRESULT Moniker::BindToObject(IUnknown*, IMoniker*, REFIID iid, void** object) {
    // Cleared first, so a bind that fails without keeping a reason, such as E_NOINTERFACE, leaves
    // no stale reason behind.
    lastError_.Clear();
    if (auto injected = platform::InjectedResult("IMoniker::BindToObject"))
        return *injected;
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IBaseFilter))
        return E_NOINTERFACE;
    if (camera_.bindToObjectFails || !EnsureGstreamer())
        return E_FAIL;
    if (camera_.accessDenied) {
        lastError_.Keep(E_ACCESSDENIED,
            platform::Utf8ToUtf16("Permission denied opening " + camera_.node
                + ": add yourself to the group " + platform::media::V4l2NodeGroup(camera_.node)
                + " (or ask the administrator)"));
        return E_ACCESSDENIED;
    }
    // Taken before the V4L2 busy check, so a second filter of this camera in this process is
    // refused on the hold alone.
    DeviceHold hold = DeviceHold::TryTake(camera_.identity);
    if (!hold)
        return VFW_E_DEVICE_IN_USE;
    if (camera_.kind == CameraDescription::Kind::V4l2 && IsV4l2NodeBusy(camera_.node))
        return VFW_E_DEVICE_IN_USE;
    DeviceFilter* filter = DeviceFilter::Create(camera_, std::move(hold));
    if (!filter)
        return E_FAIL;
    return HandOut(static_cast<IBaseFilter*>(filter), iid, object);
}

HRESULT Moniker::GetErrorReason(HRESULT* result, BSTR* reason) {
    return lastError_.Tell(result, reason);
}

} // namespace platform::media::gst
