// The graph's events, heard through WM_GRAPHNOTIFY: a camera that stopped working, a recording
// whose file could take no more. Each is told once, and the menu is set to what is true now.
#include "platform/com/variant.h"
#include "shell/capture_dialog.h"
#include "shell/fault_texts.h"

LRESULT CCaptureDialog::OnGraphNotify(WPARAM, LPARAM) {
    LONG code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    // A message box of a handler runs a loop of its own: the reference is read again each time.
    while (m_mediaEvent && m_mediaEvent->GetEvent(&code, &param1, &param2, 0) == S_OK) {
        CString reason;
        if (code == EC_ERRORABORTEX && param2 != 0)
            reason = CString(reinterpret_cast<BSTR>(param2));
        m_mediaEvent->FreeEventParams(code, param1, param2);
        if (code == EC_STREAM_ERROR_STOPPED)
            OnRecordingStopped(static_cast<HRESULT>(param1));
        else if (code == EC_ERRORABORTEX)
            OnGraphAborted(reason);
    }
    return 0;
}

// The take's file is finished and the preview still runs: the spent branch goes, so that no later
// run writes the file again.
void CCaptureDialog::OnRecordingStopped(HRESULT result) {
    if (!m_captureFile.IsRecording())
        return;
    if (m_mediaControl->Stop() == S_OK) {
        RemoveRecordingBranch();
        RunGraph();
    }
    m_captureFile.EndRecording();
    SetRecordingMenu();
    ShowError(RecordingStoppedText(result, m_captureFile.Path()));
}

// The graph has stopped, the take finished first.
void CCaptureDialog::OnGraphAborted(const CString& reason) {
    m_cameraFailed = true;
    RemoveRecordingBranch();
    if (m_captureFile.IsRecording()) {
        m_captureFile.EndRecording();
        SetRecordingMenu();
    }
    m_cameraLossTold = true;
    ShowError(CameraFailureText(m_graphCamera, reason, m_captureFile.IsUnsaved()));
    m_cameraLossTold = false;
}
