// What a recording is saved as: the file format the multiplexer writes, its name in the messages
// and the extension of the user's file.
#pragma once

#include "devices/kept_formats.h"
#include "platform/com/types.h"
#include "platform/media/guids.h"

inline constexpr const GUID& kRecordingSubtype = MEDIASUBTYPE_Avi;
inline constexpr const TCHAR* kRecordingFormatName = u"AVI";
inline constexpr const TCHAR* kRecordingExtension = u".avi";

// An H.264 recording: the take is a Matroska file, saved as MP4 (by a remux) or as MKV (a copy).
inline constexpr const GUID& kH264TakeSubtype = MEDIASUBTYPE_Matroska;
inline constexpr const TCHAR* kH264TakeFormatName = u"Matroska";
inline constexpr const TCHAR* kMp4Extension = u".mp4";
inline constexpr const TCHAR* kMkvExtension = u".mkv";
inline constexpr const TCHAR* kH264SaveFilter
    = u"MP4 video (*.mp4)|*.mp4|Matroska video (*.mkv)|*.mkv||";

// The compressor's quality (IAMVideoCompression) for a choice of Capture › Formats.
inline double CompressionQualityOf(H264Quality quality) {
    return quality == H264Quality::High ? 0.75 : quality == H264Quality::Smallest ? 0.25 : 0.5;
}
