/*
 * Picks the saved path of an H.264 take by comparing the name's last four characters, lowercased,
 * with the MP4 and MKV extensions.
 */
#include "recording/h264_names.h"

#include "recording/recording_format.h"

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
    // Any index other than 2 gets ".mp4", so "clip" with index 1 becomes "clip.mp4".
    return chosen + (filterIndex == 2 ? kMkvExtension : kMp4Extension);
}

bool IsMp4Path(const CString& path) {
    return EndsIn(path, kMp4Extension);
}
