// Saving an H.264 take, from Capture › Stop or as a found take: MP4 or MKV, by the extension the
// user typed or else the type chosen in the save dialog's filter (MP4 first); MP4 by a remux of the
// take, MKV by the copy that saves any take.
#pragma once

#include "platform/com/cstring.h"
#include "platform/media/filters.h"
#include "platform/window/file_dialog.h"

// The chosen name as it stands when it ends in ".mp4" or ".mkv" (in any case), else with the
// extension of the filter's type `filterIndex` (1: MP4, 2: MKV).
CString H264SavedPath(const CString& chosen, int filterIndex);
// Whether the saved path is written as MP4.
bool IsMp4Path(const CString& path);

// Makes `dialog` (made with kH264SaveFilter) give the path H264SavedPath makes.
void SaveAsH264(CFileDialog& dialog);

// Writes the H.264 take `take` into `target` with `builder`; the message to tell in `failure`
// when the result is not S_OK.
HRESULT SaveH264File(
    ICaptureGraphBuilder2* builder, const CString& take, const CString& target, CString& failure);
