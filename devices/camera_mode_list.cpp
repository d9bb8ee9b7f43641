/*
 * Lists the video modes a capture pin offers through IAMStreamConfig. Each capability's media type
 * is kept, paired by index with a text such as "YUY2, 1920 x 1080, 30 fps". The list owns those
 * types and frees them when it goes. The pin's current format is then looked up among them to set
 * m_current. Two modes match when they have the same subtype and width, the same height ignoring
 * its sign, and frame intervals within 0.1% of each other.
 */
#include "devices/camera_mode_list.h"

#include <cmath>

#include "platform/media/pixel_formats.h"

namespace {

// REFERENCE_TIME counts 100 ns units, so 333333 per frame is 30 fps.
constexpr double kUnitsPerSecond = 1e7;

const VIDEOINFOHEADER* VideoInfoOf(const AM_MEDIA_TYPE& type) {
    // Only a plain VIDEOINFOHEADER block large enough to read is accepted. Any other type gives an
    // empty text and never matches.
    if (!(type.formattype == FORMAT_VideoInfo) || !type.pbFormat
        || type.cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
}

} // namespace

CString PixelFormatName(const GUID& subtype) {
    using namespace platform::media;
    if (const PixelFormat* format = PixelFormatOfSubtype(subtype))
        return format->title;
    if (!IsFourCcSubtype(subtype))
        return u"Unknown format";
    const std::string fourcc = FourCcText(subtype.Data1);
    char16_t characters[4];
    for (int i = 0; i < 4; ++i)
        characters[i] = static_cast<unsigned char>(fourcc[size_t(i)]);
    return CString(characters, 4);
}

CString FrameRateText(REFERENCE_TIME timePerFrame) {
    if (timePerFrame <= 0)
        return u"?";
    const double fps = kUnitsPerSecond / double(timePerFrame);
    CString text;
    const double whole = std::round(fps);
    // Rates within 0.005 of a whole number show as whole, so 333333 gives "30".
    if (std::fabs(fps - whole) < 0.005) {
        text.Format(u"%d", int(whole));
        return text;
    }
    // Two decimals, without trailing zeros: 29.97, 7.5.
    const int hundredths = int(std::round(fps * 100));
    // 7.5 fps is 750 hundredths and shows as "7.5". 1e7/333667 is 2997 hundredths and shows as
    // "29.97".
    if (hundredths % 10 == 0)
        text.Format(u"%d.%d", hundredths / 100, (hundredths / 10) % 10);
    else
        text.Format(u"%d.%02d", hundredths / 100, hundredths % 100);
    return text;
}

CString ModeText(const AM_MEDIA_TYPE& type) {
    const VIDEOINFOHEADER* info = VideoInfoOf(type);
    if (!info)
        return {};
    CString size;
    // The absolute value is used because a negative biHeight marks a top-down image of the same
    // size.
    size.Format(u"%d x %d", info->bmiHeader.biWidth, std::abs(info->bmiHeader.biHeight));
    return PixelFormatName(type.subtype) + u", " + size + u", "
        + FrameRateText(info->AvgTimePerFrame) + u" fps";
}

bool IsSameMode(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    const VIDEOINFOHEADER* first = VideoInfoOf(a);
    const VIDEOINFOHEADER* second = VideoInfoOf(b);
    if (!first || !second || !(a.subtype == b.subtype)
        || first->bmiHeader.biWidth != second->bmiHeader.biWidth
        || std::abs(first->bmiHeader.biHeight) != std::abs(second->bmiHeader.biHeight))
        return false;
    const double ratio = double(first->AvgTimePerFrame) / double(second->AvgTimePerFrame);
    // 333333 against 333667 gives about 0.99899, so 30 and 29.97 fps count as different modes. A
    // zero interval gives an infinite or NaN ratio, which never matches.
    return ratio > 0.999 && ratio < 1.001;
}

CCameraModeList::CCameraModeList(IAMStreamConfig* config) : m_current(-1) {
    int count = 0;
    int size = 0;
    // Without a caps size equal to VIDEO_STREAM_CONFIG_CAPS the buffer would not fit, so the list
    // stays empty and m_current stays -1.
    if (config->GetNumberOfCapabilities(&count, &size) != S_OK
        || size != sizeof(VIDEO_STREAM_CONFIG_CAPS))
        return;
    for (int index = 0; index < count; ++index) {
        AM_MEDIA_TYPE* type = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps;
        if (config->GetStreamCaps(index, &type, reinterpret_cast<BYTE*>(&caps)) != S_OK || !type)
            continue;
        // Types and texts are appended together, so their indexes always agree. A capability that
        // fails is skipped in both.
        m_types.push_back(type);
        m_texts.Add(ModeText(*type));
    }
    MediaTypeGuard current;
    if (config->GetFormat(current.receive()) == S_OK && current)
        m_current = Find(*current.get());
}

CCameraModeList::~CCameraModeList() {
    for (AM_MEDIA_TYPE* type : m_types)
        DeleteMediaType(type);
}

int CCameraModeList::Find(const AM_MEDIA_TYPE& type) const {
    for (size_t index = 0; index < m_types.size(); ++index) {
        if (IsSameMode(*m_types[index], type))
            return static_cast<int>(index);
    }
    // -1 means the current format is not among the listed modes.
    return -1;
}
