// Capture › Stop: the recording ends, and its temporary file is copied to a file the user names.
#include "platform/media/copy_failure.h"
#include "platform/system/files.h"
#include "platform/window/file_dialog.h"
#include "recording/recording_format.h"
#include "recording/recording_texts.h"
#include "shell/capture_dialog.h"
#include "shell/file_extension.h"
#include "shell/scoped_release.h"

// Takes the multiplexer and file writer out of the stopped graph. Left in, they would write the
// temporary file again whenever the graph runs: the preview would fill the disk, a cancelled save
// would lose the take, and a later recording would put a second writer on the same file.
void CCaptureDialog::RemoveRecordingBranch() {
    if (m_graph && m_fileSink) {
        ScopedRelease<IBaseFilter> writer;
        if (m_fileSink->QueryInterface(IID_IBaseFilter, writer.receiveVoid()) == S_OK)
            m_graph->RemoveFilter(writer.get());
    }
    if (m_graph && m_muxFilter)
        m_graph->RemoveFilter(m_muxFilter);
    SafeRelease(&m_muxFilter);
    SafeRelease(&m_fileSink);
    SafeRelease(&m_captureBuilder);
}

void CCaptureDialog::OnCaptureStop() {
    if (!m_mediaControl || !m_previewBuilder) {
        ShowError(kNoPictureToRecordText);
        return;
    }
    if (m_mediaControl->Stop() != S_OK) {
        ShowError(u"The system can not stop all the filters in the graph.");
        return;
    }
    RemoveRecordingBranch();

    CFileDialog saveDialog(
        FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, this);
    if (saveDialog.DoModal() == IDOK) {
        CString target = WithExtension(saveDialog.GetPathName(), kRecordingExtension);
        HRESULT copied = m_previewBuilder->CopyCaptureFile(
            const_cast<LPOLESTR>(static_cast<LPCOLESTR>(m_captureFile)),
            const_cast<LPOLESTR>(static_cast<LPCOLESTR>(target)), FALSE, nullptr);
        if (copied != S_OK) {
            ShowError(CopyCaptureFileErrorText(copied, CaptureCopyFailureText()));
            return;
        }
        // The take is saved: it is not needed again, the next recording starts a new one. The copy
        // has consumed it already where it could.
        DeleteFile(m_captureFile);
    }
    if (RunGraph())
        SetGraphStateMenu(false);
}
