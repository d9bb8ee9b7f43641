/*
 * Builds the messages of the recording commands. The HRESULT texts map the known codes to a fixed
 * sentence and fall back to a general one. The other texts join a folder, a microphone or a stop
 * time with the reason the caller passes in.
 */
#include "recording/recording_texts.h"

#include <cstdio>

#include "platform/com/utf8.h"
#include "shell/fault_texts.h"

const TCHAR* RecordingFiltergraphErrorText(HRESULT code) {
    switch (code) {
    case E_POINTER:
        return u"The system can not specify a filter graph for the capture graph builder to use.  "
               u"NULL "
               u"pointer argument.";
    case E_UNEXPECTED:
        return u"The system can not specify a filter graph for the capture graph builder to use.  "
               u"Unexpected error.";
    default:
        return u"The system can not specify a filter graph for the capture graph builder to use.";
    }
}

namespace {

// A code that is not listed here gives an empty text, so the copy message then carries only its
// first sentence and the reason.
const TCHAR* CopyResultText(HRESULT code) {
    switch (code) {
    case E_POINTER:
        return u"NULL pointer argument.";
    case E_OUTOFMEMORY:
        return u"Insufficient memory.";
    case E_INVALIDARG:
        return u"Could not open the source file or destination file.";
    case S_FALSE:
        return u"User canceled the operation before it completed.";
    default:
        return u"";
    }
}

} // namespace

CString CopyCaptureFileErrorText(HRESULT code, const CString& reason) {
    CString text = u"The system can not copy the valid media data from a capture file.  ";
    CString result = CopyResultText(code);
    text += result;
    // The space goes in only between two non-empty parts. With E_POINTER and reason "X", the text
    // ends "argument. X"; with an unlisted code it ends "file.  X".
    if (!reason.IsEmpty() && !result.IsEmpty())
        text += u" ";
    text += reason;
    return text;
}

CString TakeFolderFailureText(const CString& folder, const CString& reason) {
    // The reason is put in as it is given, so the full stop after it is this text's own.
    return CString(u"The system can not make the recording's temporary file in \"" + folder.str()
        + u"\": " + reason.str() + u".");
}

CString MicrophoneOpenFailureText(const CString& microphone, const CString& reason) {
    return WithReason(u"The microphone \"" + microphone + u"\" can not be opened.", reason)
        + u"\n\nRecord without sound?";
}

CString SoundStoppedText(const CString& microphone, LONGLONG at, const CString& reason) {
    // `at` counts 10,000,000 units to the second. 754,000,000 is 75 s, which shows as "01:15".
    // Minutes do not roll into hours, so 3,700 s shows as "61:40".
    const long long seconds = at / 10000000;
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02lld:%02lld", seconds / 60, seconds % 60);
    return WithReason(u"The sound of the microphone \"" + microphone + u"\" stopped at "
            + CString(platform::Utf8ToUtf16(clock))
            + u" into the recording; the rest of the recording is silent.",
        reason);
}

CString RemuxErrorText(const CString& reason) {
    CString text = u"The system can not write the MP4 file from the recording.";
    // As in the other messages, two spaces part the sentences; with no reason the first sentence
    // stands alone.
    if (!reason.IsEmpty())
        text += u"  " + reason;
    return text;
}
