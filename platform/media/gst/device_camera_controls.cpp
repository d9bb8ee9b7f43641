// The device filter's camera controls: a V4L2 camera's controls, read and set through its node
// while the picture runs.
#include <algorithm>
#include <iterator>
#include <linux/videodev2.h>

#include "platform/com/utf8.h"
#include "platform/media/gst/device_filter.h"

namespace platform::media::gst {
namespace {

LONG KindOf(uint32_t type) {
    switch (type) {
    case V4L2_CTRL_TYPE_BOOLEAN:
        return CameraControl_Boolean;
    case V4L2_CTRL_TYPE_MENU:
        return CameraControl_Menu;
    case V4L2_CTRL_TYPE_BUTTON:
        return CameraControl_Button;
    default:
        return CameraControl_Integer;
    }
}

LONG FlagsOf(uint32_t flags) {
    LONG result = 0;
    if (flags & V4L2_CTRL_FLAG_INACTIVE)
        result |= CameraControl_Flags_Inactive;
    if (flags & V4L2_CTRL_FLAG_READ_ONLY)
        result |= CameraControl_Flags_ReadOnly;
    if (flags & V4L2_CTRL_FLAG_DISABLED)
        result |= CameraControl_Flags_Disabled;
    return result;
}

} // namespace

bool DeviceFilter::Offers(REFIID iid) const {
    return !(iid == IID_IAMCameraControlSet) || camera_.kind == CameraDescription::Kind::V4l2;
}

HRESULT DeviceFilter::GetCount(LONG* count) {
    if (!count)
        return E_POINTER;
    controls_ = ListV4l2Controls(camera_.node);
    *count = static_cast<LONG>(controls_.size());
    return S_OK;
}

HRESULT DeviceFilter::GetInfo(LONG index, CameraControlInfo* info) {
    if (!info)
        return E_POINTER;
    if (index < 0 || size_t(index) >= controls_.size())
        return E_INVALIDARG;
    const V4l2Control& control = controls_[size_t(index)];
    *info = {};
    info->id = static_cast<LONG>(control.id);
    info->kind = KindOf(control.type);
    info->group = static_cast<LONG>(V4L2_CTRL_ID2CLASS(control.id));
    info->minimum = static_cast<LONG>(control.minimum);
    info->maximum = static_cast<LONG>(control.maximum);
    info->step = static_cast<LONG>(control.step);
    info->defaultValue = static_cast<LONG>(control.defaultValue);
    info->flags = FlagsOf(control.flags);
    const std::u16string name = platform::Utf8ToUtf16(control.name);
    const size_t length = std::min(name.size(), std::size(info->name) - 1);
    std::copy_n(name.begin(), length, info->name);
    info->name[length] = u'\0';
    return S_OK;
}

HRESULT DeviceFilter::GetMenuItemName(LONG id, LONG value, BSTR* name) {
    if (!name)
        return E_POINTER;
    *name = nullptr;
    for (const V4l2Control& control : controls_) {
        if (control.id != static_cast<uint32_t>(id))
            continue;
        for (const auto& [itemValue, itemName] : control.menu) {
            if (itemValue == value) {
                *name = SysAllocString(platform::Utf8ToUtf16(itemName).c_str());
                return S_OK;
            }
        }
        return S_FALSE;
    }
    return E_INVALIDARG;
}

HRESULT DeviceFilter::Get(LONG id, LONG* value) {
    if (!value)
        return E_POINTER;
    const std::optional<int64_t> held = GetV4l2Control(camera_.node, static_cast<uint32_t>(id));
    if (!held)
        return E_INVALIDARG;
    *value = static_cast<LONG>(*held);
    return S_OK;
}

HRESULT DeviceFilter::Set(LONG id, LONG value) {
    refusal_ = SetV4l2Control(camera_.node, static_cast<uint32_t>(id), value);
    return refusal_.empty() ? S_OK : E_FAIL;
}

} // namespace platform::media::gst
