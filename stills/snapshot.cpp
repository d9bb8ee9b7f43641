// Capture › Snapshot and the snapshot itself: the newest frame written as a bitmap file.
#include <cstdlib>

#include "platform/system/files.h"
#include "platform/window/file_dialog.h"
#include "shell/capture_dialog.h"
#include "shell/file_extension.h"
#include "stills/bitmap_file.h"
#include "stills/still_format.h"

namespace {

// Writes the three parts of a bitmap file; false when a part did not go out whole.
bool WriteBitmap(HANDLE file, const BITMAPFILEHEADER& fileHeader,
    const BITMAPINFOHEADER& infoHeader, const void* pixels, DWORD pixelBytes) {
    DWORD written = 0;
    return WriteFile(file, &fileHeader, sizeof(fileHeader), &written, nullptr)
        && WriteFile(file, &infoHeader, sizeof(infoHeader), &written, nullptr)
        && WriteFile(file, pixels, pixelBytes, &written, nullptr);
}

// The message for a snapshot that failed, with the reason as a second sentence where it is known.
CString SnapshotFailureText(const CString& target, const TCHAR* what, DWORD error) {
    CString text = u"The snapshot could not be saved: the file " + target + what;
    const CString reason = FileErrorText(error);
    if (!reason.IsEmpty())
        text += u" " + reason;
    return text;
}

// Writes the bitmap file at `target`; the text that tells why it failed, empty when it was written.
// The file appears only when complete: a failure leaves whatever was at `target` as it was.
CString WriteSnapshotFile(const CString& target, const BITMAPINFOHEADER& infoHeader,
    const void* frame, DWORD frameBytes) {
    const BITMAPFILEHEADER fileHeader = MakeBitmapFileHeader(frameBytes);
    HANDLE file = CreateFile(
        target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return SnapshotFailureText(target, u" can not be created.", GetLastError());
    const bool written = WriteBitmap(file, fileHeader, infoHeader, frame, frameBytes);
    // Closing moves the complete file into place, so it can fail even when every write went.
    if (!CloseHandle(file) || !written)
        return SnapshotFailureText(target, u" could not be written completely.", GetLastError());
    return {};
}

} // namespace

void CCaptureDialog::OnCaptureSnapshot() {
    SaveSnapshot(CString());
}

void CCaptureDialog::SaveSnapshot(CString path) {
    const bool userChoseName = path.IsEmpty();
    const BITMAPINFOHEADER* infoHeader = FrameInfoHeader(m_mediaType);
    LONG frameBytes = static_cast<LONG>(m_mediaType.lSampleSize);
    void* frame = nullptr;
    if (m_sampleGrabber && infoHeader)
        frame = std::malloc(frameBytes > 0 ? static_cast<size_t>(frameBytes) : 1);
    // The frame is taken now, before any dialog, so the file shows the moment of the command.
    if (!frame
        || m_sampleGrabber->GetCurrentBuffer(&frameBytes, static_cast<LONG*>(frame)) != S_OK) {
        std::free(frame);
        if (!userChoseName)
            TellIntervalFailure(u"The snapshot could not be saved: the camera gave no picture.");
        return;
    }
    CString target = path;
    if (userChoseName) {
        CFileDialog saveDialog(
            FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, this);
        if (saveDialog.DoModal() != IDOK) {
            std::free(frame);
            return;
        }
        target = WithExtension(saveDialog.GetPathName(), kStillExtension);
    }
    const CString failure
        = WriteSnapshotFile(target, *infoHeader, frame, static_cast<DWORD>(frameBytes));
    std::free(frame);
    if (failure.IsEmpty())
        return;
    if (userChoseName)
        ShowError(failure);
    else
        TellIntervalFailure(failure);
}
