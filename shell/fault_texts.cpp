/*
 * Builds the texts for failures during a run as CString values, joining fixed sentences with
 * camera names, driver reasons and the take's file name.
 */
#include "shell/fault_texts.h"

#include <cerrno>
#include <cstring>

#include "platform/media/filters.h"

namespace {

// Starts with a line break, so the hint stands on its own line below whichever failure sentence it
// ends.
constexpr const char16_t* kTakeKeptText
    = u"\nThe recording so far is kept: choose Capture \u203A Stop to save it.";

const char16_t* RecordingStoppedReason(HRESULT result) {
    switch (result) {
    case HRESULT_DISK_FULL:
        return u"the disk is full.";
    case HRESULT_FILE_TOO_LARGE:
        return u"the recording file has reached the largest size allowed.";
    default:
        return u"the recording file could not be written.";
    }
}

} // namespace

CString WithReason(const CString& text, const CString& reason) {
    if (reason.IsEmpty())
        return text;
    std::u16string sentence = reason.str();
    // An empty reason has already returned, so sentence has a last character; text "A." with
    // reason "busy" gives "A. busy.", while "busy!" keeps its own mark.
    char16_t last = sentence.back();
    if (last != u'.' && last != u'!' && last != u'?')
        sentence += u'.';
    return CString(text.str() + u" " + sentence);
}

CString CameraFailureText(const CString& camera, const CString& reason, bool tookRecording) {
    CString text
        = WithReason(CString(u"The camera \"" + camera.str() + u"\" has stopped working."), reason);
    return tookRecording ? CString(text.str() + kTakeKeptText) : text;
}

CString CameraGoneText(const CString& camera) {
    return CString(u"The camera \"" + camera.str() + u"\" is no longer there.");
}

CString RecordingStoppedText(HRESULT result, const CString& take) {
    std::u16string text
        = std::u16string(u"The recording has stopped because ") + RecordingStoppedReason(result);
    // Only a full disk with a known take adds the file name and the C library's text for ENOSPC.
    if (result == HRESULT_DISK_FULL && !take.IsEmpty())
        text += u" " + take.str() + u": " + CString::FromUtf8(std::strerror(ENOSPC)).str() + u".";
    return CString(text + kTakeKeptText);
}
