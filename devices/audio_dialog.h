// Device › Audio: lists the microphones and "None (no sound)" with the camera's own selected, and
// shows how loud the selected one is while the dialog is open.
#pragma once

#include <vector>

#include "devices/microphone_choice.h"
#include "platform/window/dialog.h"

class CAudioDialog : public CDialog {
public:
    CAudioDialog();

    // The microphones, listed after "None (no sound)", and the one selected at first (-1: none);
    // set before it is shown.
    std::vector<CListedMicrophone> m_microphones;
    int32_t m_current;
    // The microphone chosen with OK, -1 for none; -2 when nothing was selected. Written by OK.
    int32_t m_selection;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnTimer(UINT_PTR timerId);

    DECLARE_MESSAGE_MAP()

private:
    int32_t SelectedMicrophone();
    // Hears the microphone at `index` (-1: none) for the meter.
    void Listen(int32_t index);

    ComRef<IBaseFilter> m_listening;
    int32_t m_heard;
};
