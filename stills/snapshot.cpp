// Capture › Snapshot and the snapshot itself: the newest frame written as a bitmap file.
#include <optional>
#include <string>
#include <vector>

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

// A snapshot that could not be saved: why, the same for every file that fails for that reason,
// and the message that names the file.
struct SnapshotFailure {
    CString cause;
    CString text;
};

SnapshotFailure NoPictureFailure() {
    return { u"no picture", u"The snapshot could not be saved: the camera gave no picture." };
}

// The failure of the file `target` at step `what`, with the reason as a second sentence where it is
// known.
SnapshotFailure FileFailure(const CString& target, const TCHAR* what, DWORD error) {
    CString text = u"The snapshot could not be saved: the file " + target + what;
    const CString reason = FileErrorText(error);
    if (!reason.IsEmpty())
        text += u" " + reason;
    return { CString(what) + CString::FromUtf8(std::to_string(error)), text };
}

// Writes the bitmap file at `target`; why it failed, or nothing when it was written. The file
// appears only when complete: a failure leaves whatever was at `target` as it was.
std::optional<SnapshotFailure> WriteSnapshotFile(const CString& target,
    const BITMAPINFOHEADER& infoHeader, const void* frame, DWORD frameBytes) {
    const BITMAPFILEHEADER fileHeader = MakeBitmapFileHeader(frameBytes);
    HANDLE file = CreateFile(
        target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FileFailure(target, u" can not be created.", GetLastError());
    const bool written = WriteBitmap(file, fileHeader, infoHeader, frame, frameBytes);
    // Closing moves the complete file into place, so it can fail even when every write went.
    if (!CloseHandle(file) || !written)
        return FileFailure(target, u" could not be written completely.", GetLastError());
    return std::nullopt;
}

} // namespace

void CCaptureDialog::OnCaptureSnapshot() {
    SaveSnapshot(CString());
}

void CCaptureDialog::SaveSnapshot(CString path) {
    const bool userChoseName = path.IsEmpty();
    const BITMAPINFOHEADER* infoHeader = FrameInfoHeader(m_mediaType);
    LONG frameBytes = static_cast<LONG>(m_mediaType.lSampleSize);
    // The frame is taken now, before any dialog, so the file shows the moment of the command.
    std::vector<BYTE> frame;
    if (m_sampleGrabber && infoHeader)
        frame.resize(frameBytes > 0 ? static_cast<size_t>(frameBytes) : 1);
    if (frame.empty()
        || m_sampleGrabber->GetCurrentBuffer(&frameBytes, reinterpret_cast<LONG*>(frame.data()))
            != S_OK) {
        if (!userChoseName)
            TellIntervalFailure(NoPictureFailure().cause, NoPictureFailure().text);
        return;
    }
    CString target = path;
    if (userChoseName) {
        CFileDialog saveDialog(
            FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, this);
        SaveAsType(saveDialog, kStillExtension);
        if (saveDialog.DoModal() != IDOK)
            return;
        target = saveDialog.GetPathName();
    }
    const std::optional<SnapshotFailure> failure
        = WriteSnapshotFile(target, *infoHeader, frame.data(), static_cast<DWORD>(frameBytes));
    if (!failure)
        return;
    if (userChoseName)
        ShowError(failure->text);
    else
        TellIntervalFailure(failure->cause, failure->text);
}
