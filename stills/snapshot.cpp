// Capture › Snapshot and the snapshot itself: the newest frame written as a BMP, PNG or JPEG file.
#include <optional>
#include <string>
#include <vector>

#include "platform/com/utf8.h"
#include "platform/media/picture_files.h"
#include "platform/system/files.h"
#include "platform/window/file_dialog.h"
#include "shell/capture_dialog.h"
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

SnapshotFailure EncodingFailure(const CString& target, const std::string& reason) {
    return { u"encoding",
        u"The snapshot could not be saved: the picture for " + target + u" could not be encoded: "
            + platform::Utf8ToUtf16(reason) + u"." };
}

// The PNG or JPEG file of the frame; empty with `reason` when it cannot be encoded.
std::vector<uint8_t> EncodedPicture(PictureType type, int jpegQuality,
    const BITMAPINFOHEADER& infoHeader, const BYTE* frame, std::string& reason) {
    if (type == PictureType::Png)
        return platform::media::EncodePng(infoHeader, frame, reason);
    return platform::media::EncodeJpeg(infoHeader, frame, jpegQuality, reason);
}

// Writes the snapshot file of type `type` at `target`; why it failed, or nothing when it was
// written. The file appears only when complete: a failure leaves whatever was at `target` as it
// was.
std::optional<SnapshotFailure> WriteSnapshotFile(const CString& target, PictureType type,
    int jpegQuality, const BITMAPINFOHEADER& infoHeader, const BYTE* frame, DWORD frameBytes) {
    std::vector<uint8_t> encoded;
    if (type != PictureType::Bmp) {
        std::string reason;
        encoded = EncodedPicture(type, jpegQuality, infoHeader, frame, reason);
        if (encoded.empty())
            return EncodingFailure(target, reason);
    }
    HANDLE file = CreateFile(
        target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FileFailure(target, u" can not be created.", GetLastError());
    DWORD written = 0;
    const bool whole = type == PictureType::Bmp
        ? WriteBitmap(file, MakeBitmapFileHeader(frameBytes), infoHeader, frame, frameBytes)
        : WriteFile(file, encoded.data(), static_cast<DWORD>(encoded.size()), &written, nullptr);
    // Closing moves the complete file into place, so it can fail even when every write went.
    if (!CloseHandle(file) || !whole)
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
    PictureType type = m_formats.picture;
    if (userChoseName) {
        const CString filter = StillFilter(m_formats.picture);
        const std::array<PictureType, 3> order = StillTypeOrder(m_formats.picture);
        CFileDialog saveDialog(
            FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
        const auto filtered = [&saveDialog, order] {
            const int index = saveDialog.GetFilterIndex();
            return index >= 1 && index <= 3 ? order[size_t(index - 1)] : order[0];
        };
        saveDialog.SetSavedPath(
            [filtered](const CString& chosen) { return StillPathFor(chosen, filtered()); });
        if (saveDialog.DoModal() != IDOK)
            return;
        target = saveDialog.GetPathName();
        type = StillTypeOfPath(target, filtered());
    }
    const std::optional<SnapshotFailure> failure = WriteSnapshotFile(target, type,
        m_formats.jpegQuality, *infoHeader, frame.data(), static_cast<DWORD>(frameBytes));
    if (!failure)
        return;
    if (userChoseName)
        ShowError(failure->text);
    else
        TellIntervalFailure(failure->cause, failure->text);
}
