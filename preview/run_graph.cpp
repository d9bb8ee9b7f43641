// Setting the graph running, with time for a graph that needs a moment to get going.
#include "platform/com/variant.h"
#include "shell/capture_dialog.h"
#include "shell/fault_texts.h"

namespace {

constexpr LONG kStateTimeoutMs = 10000;

const char16_t* PendingStateText(HRESULT state) {
    switch (state) {
    case VFW_S_STATE_INTERMEDIATE:
        return u"The filter graph is still in transition to the indicated state.  The graph is "
               u"preparing to run, but some filters have not completed the transition to a running "
               u"state.";
    case VFW_S_CANT_CUE:
        return u"The filter graph is paused, but cannot cue data.  The graph is preparing to run, "
               u"but some filters have not completed the transition to a running state.";
    default:
        return u"The graph is preparing to run, but some filters have not completed the transition "
               u"to a running state.";
    }
}

// The graph would not run; a filter that said why had the graph queue it as an event.
CString RunFailureText(IMediaEventEx* events) {
    CString reason;
    LONG code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    while (events && events->GetEvent(&code, &param1, &param2, 0) == S_OK) {
        if (code == EC_ERRORABORTEX && param2 != 0 && reason.IsEmpty())
            reason = CString(reinterpret_cast<BSTR>(param2));
        events->FreeEventParams(code, param1, param2);
    }
    return WithReason(u"The system can not run the filter graph.", reason);
}

} // namespace

bool CCaptureDialog::RunGraph() {
    HRESULT first = m_mediaControl ? m_mediaControl->Run() : E_POINTER;
    if (first == S_OK)
        return true;
    if (first == HRESULT_DEVICE_NOT_CONNECTED)
        return false; // the camera's failure was told when it came
    if (first != S_FALSE) {
        // A graph that refuses to run at all is not running: the callers must not take it for a
        // running one.
        ShowError(RunFailureText(m_mediaEvent));
        return false;
    }
    OAFilterState state = State_Stopped;
    HRESULT settled = m_mediaControl->GetState(kStateTimeoutMs, &state);
    if (settled != S_OK) {
        ShowError(PendingStateText(settled));
        return false;
    }
    HRESULT second = m_mediaControl->Run();
    if (second == S_FALSE) {
        ShowError(
            u"Time out. The graph is preparing to run, but some filters have not completed the "
            u"transition to a running state.");
        return false;
    }
    if (second != S_OK) {
        ShowError(RunFailureText(m_mediaEvent));
        return false;
    }
    return true;
}
