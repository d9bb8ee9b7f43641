// Capture › Snapshot and the snapshot itself: the newest frame written as a bitmap file.
#include <cstdlib>

#include "platform/system/files.h"
#include "platform/window/file_dialog.h"
#include "shell/capture_dialog.h"
#include "shell/file_extension.h"
#include "stills/bitmap_file.h"

namespace {

// Writes the three parts of a bitmap file; false when a part did not go out whole.
bool WriteBitmap(HANDLE file, const BITMAPFILEHEADER& fileHeader,
    const BITMAPINFOHEADER& infoHeader, const void* pixels, DWORD pixelBytes) {
    DWORD written = 0;
    return WriteFile(file, &fileHeader, sizeof(fileHeader), &written, nullptr)
        && WriteFile(file, &infoHeader, sizeof(infoHeader), &written, nullptr)
        && WriteFile(file, pixels, pixelBytes, &written, nullptr);
}

} // namespace

void CCaptureDialog::OnCaptureSnapshot() {
    SaveSnapshot(CString());
}

void CCaptureDialog::SaveSnapshot(CString path) {
    const BITMAPINFOHEADER* infoHeader = FrameInfoHeader(m_mediaType);
    if (!m_sampleGrabber || !infoHeader)
        return;
    LONG frameBytes = static_cast<LONG>(m_mediaType.lSampleSize);
    void* frame = std::malloc(frameBytes > 0 ? static_cast<size_t>(frameBytes) : 1);
    if (!frame)
        return;
    // The frame is taken now, before any dialog, so the file shows the moment of the command.
    if (m_sampleGrabber->GetCurrentBuffer(&frameBytes, static_cast<LONG*>(frame)) != S_OK) {
        std::free(frame);
        return;
    }
    bool userChoseName = path.IsEmpty();
    CString target = path;
    if (userChoseName) {
        CFileDialog saveDialog(
            FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, this);
        if (saveDialog.DoModal() != IDOK) {
            std::free(frame);
            return;
        }
        target = WithExtension(saveDialog.GetPathName(), u".bmp");
    }

    BITMAPFILEHEADER fileHeader = MakeBitmapFileHeader(static_cast<DWORD>(frameBytes));
    HANDLE file = CreateFile(
        target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::free(frame);
        if (userChoseName)
            ShowError(
                u"The snapshot could not be saved: the file " + target + u" can not be created.");
        return;
    }
    bool complete
        = WriteBitmap(file, fileHeader, *infoHeader, frame, static_cast<DWORD>(frameBytes));
    CloseHandle(file);
    std::free(frame);
    if (!complete) {
        // A bitmap cut short is no picture: it does not stay behind.
        DeleteFile(target);
        if (userChoseName)
            ShowError(u"The snapshot could not be saved: the file " + target
                + u" could not be written completely.");
    }
}
