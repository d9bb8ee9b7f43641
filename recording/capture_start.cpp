// Capture › Start: a recording branch from the device's capture output into a new take. A take
// that waits to be saved is never overwritten: the user says first what becomes of it. A Start
// that fails leaves the graph as it found it: the branch goes again and the preview runs.
#include "platform/com/com.h"
#include "platform/com/com_ref.h"
#include "recording/recording_format.h"
#include "recording/recording_texts.h"
#include "shell/capture_dialog.h"
#include "shell/fault_texts.h"

namespace {

CString RenderStreamErrorText(HRESULT code, const TCHAR* formatName) {
    CString text = u"The system can not connect the capture output of the device to the "
        + CString(formatName) + u" multiplexer.";
    if (code == VFW_E_CANNOT_CONNECT)
        return WithReason(text,
            u"The " + CString(formatName)
                + u" multiplexer can not take the picture the device delivers.");
    return text;
}

constexpr const TCHAR* kNoCompressorText
    = u"The system can not make the H.264 encoder: no H.264 encoder works on this machine.";

} // namespace

void CCaptureDialog::OnCaptureStart() {
    if (!m_mediaControl || !m_deviceFilter) {
        ShowError(kNoPictureToRecordText);
        return;
    }
    if (m_captureFile.IsUnsaved() && !SettleUnsavedTake())
        return;
    if (m_cameraFailed) {
        ShowError(CameraFailureText(m_graphCamera, {}, false));
        return;
    }
    CString failure;
    if (!m_captureFile.Reserve(&failure)) {
        ShowError(failure);
        return;
    }
    if (m_mediaControl->Stop() != S_OK) {
        m_captureFile.Abandon();
        ShowError(
            u"The graph is preparing to run, but some filters have not completed the transition "
            u"to a running state.");
        return;
    }
    // A take that ended without Capture › Stop may have left its branch; it must not write the
    // file beside the new one.
    RemoveRecordingBranch();
    HRESULT result = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr,
        CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_ICaptureGraphBuilder2,
        reinterpret_cast<void**>(&m_captureBuilder));
    if (result != S_OK) {
        UndoCaptureStart();
        ReportCreateInstanceError(result);
        return;
    }
    result = m_captureBuilder->SetFiltergraph(m_graph);
    if (result != S_OK) {
        UndoCaptureStart();
        ShowError(RecordingFiltergraphErrorText(result));
        return;
    }
    const bool h264 = m_formats.recording == RecordingKind::H264;
    m_captureFile.SetKind(m_formats.recording);
    if (h264 && !AddCompressor()) {
        UndoCaptureStart();
        ShowError(kNoCompressorText);
        return;
    }
    if (m_captureBuilder->SetOutputFileName(h264 ? &kH264TakeSubtype : &kRecordingSubtype,
            m_captureFile.Path(), &m_muxFilter, &m_fileSink)
        != S_OK) {
        UndoCaptureStart();
        ShowError(CString());
        return;
    }
    result = m_captureBuilder->RenderStream(
        &PIN_CATEGORY_CAPTURE, nullptr, m_deviceFilter, m_compressor, m_muxFilter);
    if (result != S_OK) {
        UndoCaptureStart();
        ShowError(RenderStreamErrorText(result, h264 ? kH264TakeFormatName : kRecordingFormatName));
        return;
    }
    if (!AddSoundToTake()) {
        UndoCaptureStart();
        return;
    }
    if (RunGraph()) {
        m_captureFile.StartRecording();
        SetRecordingMenu();
        return;
    }
    // RunGraph has told why; the graph is stopped (a writer that cannot open its file keeps it
    // from running).
    m_mediaControl->Stop();
    UndoCaptureStart();
}

bool CCaptureDialog::AddCompressor() {
    if (CoCreateInstance(CLSID_H264Compressor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
            reinterpret_cast<void**>(&m_compressor))
        != S_OK)
        return false;
    ComRef<IAMVideoCompression> compression;
    if (m_compressor->QueryInterface(IID_IAMVideoCompression, compression.receiveVoid()) == S_OK)
        compression->put_Quality(CompressionQualityOf(m_formats.quality));
    return m_graph->AddFilter(m_compressor, u"H.264 Compressor") == S_OK;
}

void CCaptureDialog::UndoCaptureStart() {
    RemoveRecordingBranch();
    m_captureFile.Abandon();
    RunGraph();
    SetRecordingMenu();
}

bool CCaptureDialog::SettleUnsavedTake() {
    switch (m_captureFile.AskBeforeNewTake(this)) {
    case TakeAnswer::Save:
        // A graph that cannot run again (its camera has gone) has told why; a new recording
        // would only tell it again.
        return StopAndSave() && !m_captureFile.IsUnsaved();
    case TakeAnswer::Discard:
        m_captureFile.Discard();
        SetRecordingMenu();
        return true;
    case TakeAnswer::Cancel:
        break;
    }
    return false;
}
