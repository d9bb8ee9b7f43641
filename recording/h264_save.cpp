/*
 * Saves an H.264 take into the user's file. SaveAsH264 makes the save dialog end the chosen name
 * in .mp4 or .mkv, by what was typed or else by the filter's type. SaveH264File then remuxes the
 * take into MP4 through the builder's ICaptureFileRemux, or copies it with CopyCaptureFile for any
 * other path, and on failure fills in the message to show.
 */
#include "recording/h264_save.h"

#include "platform/com/com_ref.h"
#include "platform/com/error_reason.h"
#include "recording/recording_format.h"
#include "recording/recording_texts.h"

namespace {

bool EndsIn(const CString& name, const TCHAR* extension) {
    CString ending = name.Right(4);
    ending.MakeLower();
    return ending.Compare(extension) == 0;
}

} // namespace

CString H264SavedPath(const CString& chosen, int filterIndex) {
    if (EndsIn(chosen, kMp4Extension) || EndsIn(chosen, kMkvExtension))
        return chosen;
    return chosen + (filterIndex == 2 ? kMkvExtension : kMp4Extension);
}

bool IsMp4Path(const CString& path) {
    return EndsIn(path, kMp4Extension);
}

void SaveAsH264(CFileDialog& dialog) {
    // The filter index is read when the path is made, not when SaveAsH264 runs, so the type
    // selected at that moment decides.
    dialog.SetSavedPath([&dialog](const CString& chosen) {
        return H264SavedPath(chosen, dialog.GetFilterIndex());
    });
}

HRESULT SaveH264File(
    ICaptureGraphBuilder2* builder, const CString& take, const CString& target, CString& failure) {
    LPOLESTR from = const_cast<LPOLESTR>(static_cast<LPCOLESTR>(take));
    LPOLESTR to = const_cast<LPOLESTR>(static_cast<LPCOLESTR>(target));
    if (IsMp4Path(target)) {
        ComRef<ICaptureFileRemux> remux;
        HRESULT result = builder->QueryInterface(IID_ICaptureFileRemux, remux.receiveVoid());
        if (result == S_OK)
            result = remux->RemuxCaptureFile(from, to, &MEDIASUBTYPE_MP4);
        if (result != S_OK)
            failure = RemuxErrorText(ErrorReasonOf(remux.get()));
        return result;
    }
    // FALSE keeps Esc from ending the copy, and nullptr asks for no progress callback; any result
    // other than S_OK, S_FALSE included, sets the failure text.
    const HRESULT copied = builder->CopyCaptureFile(from, to, FALSE, nullptr);
    if (copied != S_OK)
        failure = CopyCaptureFileErrorText(copied, ErrorReasonOf(builder));
    return copied;
}
