// Select Capture Device: lists the device names of the main dialog, refreshes them on request and
// gives back the position of the chosen name.
#pragma once

#include "platform/window/dialog.h"

class CCaptureDialog;

class CSelectDeviceDialog : public CDialog {
public:
    CSelectDeviceDialog();

    // The list position chosen with OK; -1 when nothing was selected. Written by OK.
    int32_t m_selection;
    // The main dialog whose list is shown; set before the dialog is shown.
    CCaptureDialog* m_owner;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnRefreshDeviceList();

    DECLARE_MESSAGE_MAP()

    void FillDeviceList();
};
