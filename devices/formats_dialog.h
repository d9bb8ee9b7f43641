// Capture › Formats: what recordings (the camera's own frames, or H.264 at a quality) and pictures
// (BMP, PNG, JPEG at a quality) are saved as.
#pragma once

#include "devices/kept_formats.h"
#include "platform/window/dialog.h"

class CFormatsDialog : public CDialog {
public:
    CFormatsDialog();

    // The formats shown at first, and those chosen with OK.
    KeptFormats m_formats;
    // Why H.264 cannot be chosen on this machine; empty when it can.
    CString m_h264Unavailable;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    void OnOK() override;

    DECLARE_MESSAGE_MAP()

private:
    void Fill(int listId, UINT addMessage, UINT selectMessage,
        std::initializer_list<const TCHAR*> lines, int selected);
    int Selected(int listId, UINT getMessage, int fallback) const;
};
