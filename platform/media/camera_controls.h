// A camera's own controls (brightness, exposure, focus...) as its driver offers them: one
// property set for the picture controls and the camera controls alike. Reached through the
// device filter's QueryInterface for a camera that has controls.
#pragma once

#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/media/media_types.h"

inline constexpr IID IID_IAMCameraControlSet
    = { 0x3B1E2C40, 0x5D7A, 0x4C1E, { 0x9A, 0x60, 0x1C, 0x2F, 0x4D, 0x8E, 0x07, 0x52 } };

enum : LONG {
    CameraControl_Integer = 1,
    CameraControl_Boolean = 2,
    CameraControl_Menu = 3,
    CameraControl_Button = 4,
};

// Control flags: inactive (another control, such as the automatic one, overrides it now), read
// only, or disabled; and whether setting it may change other controls (an automatic one).
constexpr LONG CameraControl_Flags_Disabled = 0x0001;
constexpr LONG CameraControl_Flags_ReadOnly = 0x0004;
constexpr LONG CameraControl_Flags_Update = 0x0008;
constexpr LONG CameraControl_Flags_Inactive = 0x0010;

// The group of a control: the picture controls, or the camera's (exposure, focus, zoom).
constexpr LONG CameraControl_Group_User = 0x00980000;
constexpr LONG CameraControl_Group_Camera = 0x009A0000;

struct CameraControlInfo {
    LONG id;
    LONG kind; // CameraControl_Integer...
    LONG group; // CameraControl_Group_*
    LONG minimum;
    LONG maximum;
    LONG step;
    LONG defaultValue;
    LONG flags; // CameraControl_Flags_*, as they are now
    OLECHAR name[32];
};

// What changed in a control, as the driver tells it: its value, its flags, or both.
constexpr LONG CameraControl_Changed_Value = 0x0001;
constexpr LONG CameraControl_Changed_Flags = 0x0002;
// The camera has gone (unplugged): nothing more can be read or set, and nothing more is told.
constexpr LONG CameraControl_Changed_Gone = 0x0004;

// What Get and Set return once the camera has gone.
constexpr HRESULT CameraControl_E_Gone = static_cast<HRESULT>(0x8007048F);

struct CameraControlChange {
    LONG id; // 0 for the camera's going
    LONG changes; // CameraControl_Changed_*
    LONG value; // the value now
    LONG flags; // CameraControl_Flags_*, as they are now
};

struct IAMCameraControlSet : IUnknown {
    static constexpr const IID& iid = IID_IAMCameraControlSet;
    // How many controls there are, in the driver's order.
    virtual HRESULT GetCount(LONG* count) = 0;
    // Control `index`; E_INVALIDARG past the last.
    virtual HRESULT GetInfo(LONG index, CameraControlInfo* info) = 0;
    // The name of menu item `value` of control `id` (a new BSTR); S_FALSE for a value without one.
    virtual HRESULT GetMenuItemName(LONG id, LONG value, BSTR* name) = 0;
    // The value the driver holds now.
    virtual HRESULT Get(LONG id, LONG* value) = 0;
    // Sets control `id` at once, while the picture runs. E_FAIL when the driver refuses it (its
    // IErrorReason says why); the driver keeps what it held. CameraControl_E_Gone once the camera
    // has gone.
    virtual HRESULT Set(LONG id, LONG value) = 0;
    // Starts following the driver's changes of every control (made by another program, by the
    // camera itself, or by an automatic control greying its partner): for each, `message` is
    // posted to `window` with `instanceData`, and GetChange hands it out. A null window stops.
    virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) = 0;
    // The oldest change not handed out yet; S_FALSE when there is none.
    virtual HRESULT GetChange(CameraControlChange* change) = 0;
};
