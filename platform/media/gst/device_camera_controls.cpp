// The device filter's camera controls: a V4L2 camera's controls, read and set through its node
// while the picture runs; a virtual camera's, which act on its picture through the balance and the
// flip after its source.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <linux/videodev2.h>

#include "platform/com/utf8.h"
#include "platform/media/gst/device_filter.h"
#include "platform/media/gst/video_flip.h"
#include "platform/window/wnd.h"

namespace platform::media::gst {
namespace {

// Any V4L2 type other than boolean, menu or button is reported as an integer control.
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

// Only these four V4L2 flags are translated; any other flag bits are dropped.
LONG FlagsOf(uint32_t flags) {
    LONG result = 0;
    if (flags & V4L2_CTRL_FLAG_INACTIVE)
        result |= CameraControl_Flags_Inactive;
    if (flags & V4L2_CTRL_FLAG_READ_ONLY)
        result |= CameraControl_Flags_ReadOnly;
    if (flags & V4L2_CTRL_FLAG_DISABLED)
        result |= CameraControl_Flags_Disabled;
    if (flags & V4L2_CTRL_FLAG_UPDATE)
        result |= CameraControl_Flags_Update;
    return result;
}

// The colour-effect menu value that turns saturation to zero in SetVirtualControl.
constexpr int64_t kBlackAndWhite = 1;

std::vector<V4l2Control> VirtualControls() {
    return {
        { V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -100, 100, 1, 0, 0, {} },
        { V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 200, 1, 100, 0, {} },
        { V4L2_CID_SATURATION, V4L2_CTRL_TYPE_INTEGER, "Saturation", 0, 200, 1, 100, 0, {} },
        { V4L2_CID_HFLIP, V4L2_CTRL_TYPE_BOOLEAN, "Horizontal Flip", 0, 1, 1, 0, 0, {} },
        { V4L2_CID_COLORFX, V4L2_CTRL_TYPE_MENU, "Colour Effect", 0, 1, 1, 0, 0,
            { { 0, "None" }, { kBlackAndWhite, "Black & White" } } },
    };
}

// Only a virtual camera with an rgbPath has controls; other virtual cameras have none.
bool IsVirtualWithControls(const CameraDescription& camera) {
    return camera.kind == CameraDescription::Kind::Virtual && camera.rgbPath;
}

} // namespace

// Every interface other than the control set is offered. The control set is offered only for V4L2
// cameras and virtual cameras that have controls.
bool DeviceFilter::Offers(REFIID iid) const {
    return !(iid == IID_IAMCameraControlSet) || camera_.kind == CameraDescription::Kind::V4l2
        || IsVirtualWithControls(camera_);
}

// A value that was never set falls back to the control's default. An id outside the virtual list
// reads as 0.
int64_t DeviceFilter::VirtualValue(uint32_t id) const {
    const auto found = virtualValues_.find(id);
    if (found != virtualValues_.end())
        return found->second;
    for (const V4l2Control& control : VirtualControls()) {
        if (control.id == id)
            return control.defaultValue;
    }
    return 0;
}

// Returns an empty string on success and error text otherwise. Every set re-applies all values,
// divided by 100: contrast 150 becomes 1.5 and brightness -100 becomes -1.0. Black & White forces
// saturation to 0.0 but keeps the stored saturation, so choosing None restores it.
std::string DeviceFilter::SetVirtualControl(uint32_t id, int64_t value) {
    for (const V4l2Control& control : VirtualControls()) {
        if (control.id != id)
            continue;
        // Only the range is checked; for example, contrast 201 is refused with ERANGE and is not
        // stored.
        if (value < control.minimum || value > control.maximum)
            return std::strerror(ERANGE);
        virtualValues_[id] = value;
        GstBin* bin = GST_BIN(bin_.get());
        ElementHandle balance = ElementHandle::Adopt(gst_bin_get_by_name(bin, "balance"));
        ElementHandle flip = ElementHandle::Adopt(gst_bin_get_by_name(bin, "flip"));
        // When the bin has no balance or flip element, the value is still stored and is applied by
        // a later set.
        if (balance) {
            const bool grey = VirtualValue(V4L2_CID_COLORFX) == kBlackAndWhite;
            g_object_set(balance.get(), "brightness",
                double(VirtualValue(V4L2_CID_BRIGHTNESS)) / 100, "contrast",
                double(VirtualValue(V4L2_CID_CONTRAST)) / 100, "saturation",
                grey ? 0.0 : double(VirtualValue(V4L2_CID_SATURATION)) / 100, nullptr);
        }
        if (flip)
            SetHorizontalFlip(flip.get(), VirtualValue(V4L2_CID_HFLIP) != 0);
        return {};
    }
    return std::strerror(EINVAL);
}

// Refreshes the controls_ snapshot that GetInfo and GetMenuItemName index, so GetCount must be
// called before them.
HRESULT DeviceFilter::GetCount(LONG* count) {
    if (!count)
        return E_POINTER;
    controls_ = IsVirtualWithControls(camera_) ? VirtualControls() : ListV4l2Controls(camera_.node);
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
    // A long name is cut to fit the fixed array, and the result is always terminated.
    const size_t length = std::min(name.size(), std::size(info->name) - 1);
    std::copy_n(name.begin(), length, info->name);
    info->name[length] = u'\0';
    return S_OK;
}

// An unknown control gives E_INVALIDARG. A known control with no item of that value gives S_FALSE
// and leaves the name null.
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
    // Virtual values come from memory. V4L2 values are read from the node on each call.
    if (IsVirtualWithControls(camera_)) {
        *value = static_cast<LONG>(VirtualValue(static_cast<uint32_t>(id)));
        return S_OK;
    }
    const std::optional<int64_t> held = GetV4l2Control(camera_.node, static_cast<uint32_t>(id));
    if (!held)
        return E_INVALIDARG;
    *value = static_cast<LONG>(*held);
    return S_OK;
}

HRESULT DeviceFilter::Set(LONG id, LONG value) {
    int error = 0;
    const std::string refusal = IsVirtualWithControls(camera_)
        ? SetVirtualControl(static_cast<uint32_t>(id), value)
        : SetV4l2Control(camera_.node, static_cast<uint32_t>(id), value, &error);
    KeepRefusal(refusal);
    if (refusal.empty())
        return S_OK;
    // A virtual refusal leaves error at 0, so it is reported as E_FAIL.
    return IsGoneError(error) ? CameraControl_E_Gone : E_FAIL;
}

// A null window stops the watch and drops the queued changes. Only V4L2 cameras are watched, and a
// second call with a window keeps the existing watch.
HRESULT DeviceFilter::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) {
    changeWindow_ = window;
    changeMessage_ = message;
    changeData_ = instanceData;
    if (!window) {
        changeWatch_.reset();
        changeCalls_.reset();
        changes_.clear();
        return S_OK;
    }
    if (changeWatch_ || camera_.kind != CameraDescription::Kind::V4l2)
        return S_OK;
    // The ids to watch come from the snapshot, which is listed here if GetCount has not filled it.
    if (controls_.empty())
        controls_ = ListV4l2Controls(camera_.node);
    std::vector<uint32_t> ids;
    for (const V4l2Control& control : controls_)
        ids.push_back(control.id);
    // changeCalls_ exists before the watch starts, and each event is posted through it so that
    // QueueChange runs on the window thread.
    changeCalls_ = std::make_unique<platform::window::WindowThreadCalls>();
    changeWatch_ = std::make_unique<V4l2ControlWatch>(
        camera_.node, ids, [this](const V4l2ControlEvent& event) {
            changeCalls_->Post([this, event] { QueueChange(event); });
        });
    return S_OK;
}

// Updates the cached flags, queues the change, then posts the stored message with the instance
// data as its lParam so the window can call GetChange.
void DeviceFilter::QueueChange(const V4l2ControlEvent& event) {
    CameraControlChange change {};
    if (event.gone)
        change.changes = CameraControl_Changed_Gone;
    change.id = static_cast<LONG>(event.id);
    if (event.changes & V4L2_EVENT_CTRL_CH_VALUE)
        change.changes |= CameraControl_Changed_Value;
    if (event.changes & V4L2_EVENT_CTRL_CH_FLAGS)
        change.changes |= CameraControl_Changed_Flags;
    change.value = static_cast<LONG>(event.value);
    change.flags = FlagsOf(event.flags);
    // GetInfo tells the flags as they are now.
    for (V4l2Control& control : controls_) {
        if (control.id == event.id && (event.changes & V4L2_EVENT_CTRL_CH_FLAGS))
            control.flags = event.flags;
    }
    changes_.push_back(change);
    if (CWnd* window
        = changeWindow_ ? CWnd::FromHandle(reinterpret_cast<HWND>(changeWindow_)) : nullptr)
        window->PostMessage(static_cast<UINT>(changeMessage_), 0, changeData_);
}

// Changes come out first in, first out, and S_FALSE means the queue is empty.
HRESULT DeviceFilter::GetChange(CameraControlChange* change) {
    if (!change)
        return E_POINTER;
    if (changes_.empty())
        return S_FALSE;
    *change = changes_.front();
    changes_.pop_front();
    return S_OK;
}

} // namespace platform::media::gst
