// Capture › Start: a recording branch from the device's capture output into the temporary file.
#include "platform/com/com.h"
#include "recording/recording_texts.h"
#include "shell/capture_dialog.h"

void CCaptureDialog::OnCaptureStart() {
    if (!m_mediaControl || !m_deviceFilter) {
        ShowError(kNoPictureToRecordText);
        return;
    }
    if (m_mediaControl->Stop() != S_OK) {
        ShowError(
            u"The graph is preparing to run, but some filters have not completed the transition "
            u"to a running state.");
        return;
    }
    SafeRelease(&m_captureBuilder);
    HRESULT result = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr,
        CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_ICaptureGraphBuilder2,
        reinterpret_cast<void**>(&m_captureBuilder));
    if (result != S_OK) {
        ReportCreateInstanceError(result);
        return;
    }
    result = m_captureBuilder->SetFiltergraph(m_graph);
    if (result != S_OK) {
        ShowError(RecordingFiltergraphErrorText(result));
        return;
    }
    if (m_captureBuilder->SetOutputFileName(
            &MEDIASUBTYPE_Avi, m_captureFile, &m_muxFilter, &m_fileSink)
        != S_OK) {
        ShowError(CString());
        return;
    }
    m_captureBuilder->RenderStream(
        &PIN_CATEGORY_CAPTURE, nullptr, m_deviceFilter, nullptr, m_muxFilter);
    if (RunGraph())
        SetGraphStateMenu(true);
}
