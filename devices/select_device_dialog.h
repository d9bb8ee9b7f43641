// Select Capture Device: lists the device names of the main dialog, refreshes them on request and
// gives back the position of the chosen name.
#pragma once

#include "platform/media/device_change.h"
#include "platform/window/dialog.h"

class CCaptureDialog;

// Posted to itself once a camera came or went, to follow the change after all its messages.
constexpr UINT WM_DEVICELISTCHANGED = WM_APP + 37;

class CSelectDeviceDialog : public CDialog {
public:
    CSelectDeviceDialog();
    ~CSelectDeviceDialog() override;

    // The list position chosen with OK; -1 when nothing was selected. Written by OK.
    int32_t m_selection;
    // The main dialog whose list is shown; set before the dialog is shown.
    CCaptureDialog* m_owner;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnRefreshDeviceList();
    // A camera came or went: the list follows, the selected line kept.
    LRESULT OnDeviceChange(WPARAM event, LPARAM change);
    LRESULT OnDeviceListChanged(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

    void FillDeviceList();

    HDEVNOTIFY m_deviceNotify = nullptr;
    bool m_listFollowing = false;
};
