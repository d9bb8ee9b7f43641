// Device › Format: lists the camera's modes with the one it delivers selected, and gives back the
// position of the chosen one.
#pragma once

#include "platform/window/dialog.h"

class CFormatDialog : public CDialog {
public:
    CFormatDialog();

    // The lines of the list and the one selected at first (-1: none); set before it is shown.
    CStringArray m_modes;
    int32_t m_current;
    // The list position chosen with OK; -1 when nothing was selected. Written by OK.
    int32_t m_selection;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    DECLARE_MESSAGE_MAP()
};
