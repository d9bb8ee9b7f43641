// Devices that arrive and leave, told to windows as the original platform tells them: a window that
// registers for an interface class is sent WM_DEVICECHANGE on its own thread, with
// DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE and the device's interface class and name. Cameras
// are watched only while a window is registered, and the watch wakes only when a camera node comes
// or goes.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/types.h"

inline constexpr UINT WM_DEVICECHANGE = 0x0219;
inline constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
inline constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 5;
inline constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0;

// The interface class of video capture devices: every camera the device enumerator lists.
inline constexpr GUID KSCATEGORY_CAPTURE
    = { 0x65E8773D, 0x8F56, 0x11D0, { 0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96 } };

// The filter a window registers with, and what lParam points to while WM_DEVICECHANGE is handled.
// The name is a V4L2 node or link (/dev/video2, /dev/v4l/by-id/...) or a PipeWire camera's device
// path; it lives as long as the message is handled.
struct DEV_BROADCAST_DEVICEINTERFACE {
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    GUID dbcc_classguid;
    const OLECHAR* dbcc_name;
};

using HDEVNOTIFY = struct HDEVNOTIFY__*;

// On the window thread: `window` is sent the arrivals and removals of devices of the filter's
// class from now on. Null when `filter` is not a device-interface filter.
HDEVNOTIFY RegisterDeviceNotification(
    HWND window, const DEV_BROADCAST_DEVICEINTERFACE* filter, DWORD flags);
// On the window thread: no more messages for that registration.
BOOL UnregisterDeviceNotification(HDEVNOTIFY registration);
