// Capture › Stop: the recording ends, and the take is copied to a file the user names. Whatever
// the save comes to, the preview runs again; a take that was not saved stays offered.
#include "platform/com/com_ref.h"
#include "platform/com/error_reason.h"
#include "platform/window/file_dialog.h"
#include "recording/h264_save.h"
#include "recording/recording_format.h"
#include "recording/recording_texts.h"
#include "shell/capture_dialog.h"
#include "shell/file_extension.h"

// Takes the multiplexer and file writer out of the stopped graph. Left in, they would write the
// take again whenever the graph runs: the preview would fill the disk, a cancelled save
// would lose the take, and a later recording would put a second writer on the same file.
void CCaptureDialog::RemoveRecordingBranch() {
    if (m_graph && m_fileSink) {
        ComRef<IBaseFilter> writer;
        if (m_fileSink->QueryInterface(IID_IBaseFilter, writer.receiveVoid()) == S_OK)
            m_graph->RemoveFilter(writer.get());
    }
    if (m_graph && m_muxFilter)
        m_graph->RemoveFilter(m_muxFilter);
    if (m_graph && m_compressor)
        m_graph->RemoveFilter(m_compressor);
    SafeRelease(&m_compressor);
    RemoveSoundFromTake();
    SafeRelease(&m_muxFilter);
    SafeRelease(&m_fileSink);
    SafeRelease(&m_captureBuilder);
}

void CCaptureDialog::OnCaptureStop() {
    StopAndSave();
}

bool CCaptureDialog::StopAndSave() {
    if (!m_mediaControl || !m_previewBuilder) {
        ShowError(kNoPictureToRecordText);
        return false;
    }
    if (m_mediaControl->Stop() != S_OK) {
        ShowError(u"The system can not stop all the filters in the graph.");
        return false;
    }
    TellSoundLoss();
    RemoveRecordingBranch();
    m_captureFile.EndRecording();
    SaveTake();
    bool running = RunGraph();
    SetRecordingMenu();
    return running;
}

void CCaptureDialog::SaveTake() {
    const bool h264 = m_captureFile.Kind() == RecordingKind::H264;
    CFileDialog saveDialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
        h264 ? kH264SaveFilter : nullptr, this);
    if (h264)
        SaveAsH264(saveDialog);
    else
        SaveAsType(saveDialog, kRecordingExtension);
    if (saveDialog.DoModal() != IDOK)
        return;
    CString target = saveDialog.GetPathName();
    if (h264) {
        CString failure;
        if (SaveH264File(m_previewBuilder, m_captureFile.Path(), target, failure) != S_OK) {
            ShowError(failure);
            return;
        }
        m_captureFile.MarkSaved();
        return;
    }
    CString take = m_captureFile.Path();
    HRESULT copied
        = m_previewBuilder->CopyCaptureFile(const_cast<LPOLESTR>(static_cast<LPCOLESTR>(take)),
            const_cast<LPOLESTR>(static_cast<LPCOLESTR>(target)), FALSE, nullptr);
    if (copied != S_OK) {
        ShowError(CopyCaptureFileErrorText(copied, ErrorReasonOf(m_previewBuilder)));
        return;
    }
    // The copy has consumed the take already where it could; what is left of it goes.
    m_captureFile.MarkSaved();
}
