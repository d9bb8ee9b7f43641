// The modes a camera offers, read from its stream configuration: each as the media type the
// camera gave and as the line the Format dialog shows, and which of them it delivers now.
#pragma once

#include <vector>

#include "platform/com/cstring.h"
#include "platform/media/stream_config.h"

// The usual name of the pixel format of `subtype` ("MJPEG", "YUYV 4:2:2", "NV12", "H.264"...);
// its four characters when it has none.
CString PixelFormatName(const GUID& subtype);
// The frames a second of a time per frame in 100 ns units: "30", "29.97", "7.5".
CString FrameRateText(REFERENCE_TIME timePerFrame);
// "MJPEG, 1920 x 1080, 30 fps"; empty for a type without a video format block.
CString ModeText(const AM_MEDIA_TYPE& type);
// Whether two media types are one mode: subtype, size, and time per frame within a thousandth.
bool IsSameMode(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b);

class CCameraModeList {
public:
    // Reads every mode of `config`, which stays the caller's.
    explicit CCameraModeList(IAMStreamConfig* config);
    ~CCameraModeList();
    CCameraModeList(const CCameraModeList&) = delete;
    CCameraModeList& operator=(const CCameraModeList&) = delete;

    int GetSize() const { return static_cast<int>(m_types.size()); }
    AM_MEDIA_TYPE* GetAt(int index) const { return m_types[static_cast<size_t>(index)]; }
    // Position of the mode `type` describes, or -1.
    int Find(const AM_MEDIA_TYPE& type) const;

    CStringArray m_texts;
    // The mode delivered now, or -1 when it is not among them.
    int m_current;

private:
    std::vector<AM_MEDIA_TYPE*> m_types;
};
