// Messages of the recording commands.
#pragma once

#include "platform/com/cstring.h"
#include "platform/com/hresult.h"

// The text for a SetFiltergraph failure of the recording builder.
const TCHAR* RecordingFiltergraphErrorText(HRESULT code);
// The text for a failed copy of the recording into the user's file; `reason`, a sentence saying
// why where that is known, follows it.
CString CopyCaptureFileErrorText(HRESULT code, const CString& reason = CString());

constexpr const TCHAR* kNoPictureToRecordText = u"There is no picture to record.";
