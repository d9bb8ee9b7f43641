// Messages of the recording commands.
#pragma once

#include "platform/com/cstring.h"
#include "platform/com/hresult.h"

// The text for a SetFiltergraph failure of the recording builder.
const TCHAR* RecordingFiltergraphErrorText(HRESULT code);
// The text for a failed copy of the recording into the user's file; `reason`, a sentence saying
// why where that is known, follows it.
CString CopyCaptureFileErrorText(HRESULT code, const CString& reason = CString());

// The text for a failed remux of an H.264 take into the user's MP4 file; `reason` is the
// element's or Linux's.
CString RemuxErrorText(const CString& reason);

constexpr const TCHAR* kNoPictureToRecordText = u"There is no picture to record.";

// The question a Start asks first while a take is unsaved.
constexpr const TCHAR* kUnsavedTakeQuestion = u"Save the recording you have not saved yet?";
// A Start that can make no take in `folder`; `reason` is Linux's (strerror).
CString TakeFolderFailureText(const CString& folder, const CString& reason);

// The name the microphone's filter has in the graph.
constexpr const TCHAR* kSoundFilterName = u"Audio Capture";
// A microphone that cannot be opened at Start: its name and the sound server's or Linux's
// reason, then the question whether to record without it.
CString MicrophoneOpenFailureText(const CString& microphone, const CString& reason);
// Why a microphone chosen for the camera cannot be opened when it is not there.
constexpr const TCHAR* kMicrophoneMissingReason = u"It is not connected";
// A microphone that stopped `at` (100-nanosecond units) into the take, and why.
CString SoundStoppedText(const CString& microphone, LONGLONG at, const CString& reason);
