/*
 * Holds one table of pixel formats that links each format's name, V4L2 code, media subtype GUID,
 * GStreamer media type and caps format, bits per pixel and user-facing title. Every lookup scans
 * the table in order and returns the first row that fits, so row order decides which row wins when
 * two rows share a key, as the two MJPEG rows do. Rows marked toBgrx make up FormatsToBgrx, the
 * list that the YUV-to-BGRx element converts.
 */
#include "platform/media/pixel_formats.h"

#include <array>
#include <cstring>

namespace platform::media {
namespace {

constexpr const char* kRaw = "video/x-raw";
constexpr const char* kJpeg = "image/jpeg";
constexpr const char* kBayer = "video/x-bayer";

constexpr PixelFormat Format(const char* name, uint32_t v4l2, uint32_t subtype,
    const char* mediaType, const char* capsFormat, int bits, const char16_t* title) {
    // The subtype GUID is built from a FourCC by FourCcSubtype; only the RGB24 row uses a named
    // subtype instead.
    return { name, v4l2, FourCcSubtype(subtype), mediaType, capsFormat, bits, title };
}

// A raw format whose subtype is its V4L2 code and whose name is GStreamer's.
constexpr PixelFormat Raw(const char* name, uint32_t fourcc, int bits, const char16_t* title) {
    return Format(name, fourcc, fourcc, kRaw, name, bits, title);
}

// Marks a row for the YUV-to-BGRx element; FormatsToBgrx collects the caps format names of these
// rows.
constexpr PixelFormat ToBgrx(PixelFormat format) {
    format.toBgrx = true;
    return format;
}

// Lookups take the first row that fits: a name's first row is the one a mode of it is given.
constexpr std::array kFormats = {
    ToBgrx(Format("YUY2", FourCc('Y', 'U', 'Y', 'V'), FourCc('Y', 'U', 'Y', '2'), kRaw, "YUY2", 16,
        u"YUYV 4:2:2")),
    Format("MJPEG", FourCc('M', 'J', 'P', 'G'), FourCc('M', 'J', 'P', 'G'), kJpeg, nullptr, 24,
        u"MJPEG"),
    // V4L2's other code for JPEG frames, read as MJPEG.
    Format("MJPEG", FourCc('J', 'P', 'E', 'G'), FourCc('J', 'P', 'E', 'G'), kJpeg, nullptr, 24,
        u"JPEG"),
    // The bitmap order, with a subtype of its own; V4L2's red-first order is RGB3.
    PixelFormat {
        "RGB24", FourCc('B', 'G', 'R', '3'), MEDIASUBTYPE_RGB24, kRaw, "BGR", 24, u"RGB 24-bit" },
    Raw("RGB", FourCc('R', 'G', 'B', '3'), 24, u"RGB 8-8-8"),
    ToBgrx(Raw("UYVY", FourCc('U', 'Y', 'V', 'Y'), 16, u"UYVY 4:2:2")),
    Raw("YVYU", FourCc('Y', 'V', 'Y', 'U'), 16, u"YVYU 4:2:2"),
    Raw("NV21", FourCc('N', 'V', '2', '1'), 12, u"NV21"),
    Raw("NV16", FourCc('N', 'V', '1', '6'), 16, u"NV16"),
    ToBgrx(Format("I420", FourCc('Y', 'U', '1', '2'), FourCc('I', '4', '2', '0'), kRaw, "I420", 12,
        u"YUV 4:2:0")),
    Raw("YV12", FourCc('Y', 'V', '1', '2'), 12, u"YVU 4:2:0"),
    ToBgrx(Raw("Y42B", FourCc('4', '2', '2', 'P'), 16, u"YUV 4:2:2 planar")),
    ToBgrx(Raw("NV12", FourCc('N', 'V', '1', '2'), 12, u"NV12")),
    Raw("GRAY8", FourCc('G', 'R', 'E', 'Y'), 8, u"Grey 8-bit"),
    Raw("GRAY16_LE", FourCc('Y', '1', '6', ' '), 16, u"Grey 16-bit"),
    Raw("RGB16", FourCc('R', 'G', 'B', 'P'), 16, u"RGB 5:6:5"),
    Raw("BGRx", FourCc('X', 'R', '2', '4'), 32, u"BGRX 8-8-8-8"),
    Raw("BGRA", FourCc('A', 'R', '2', '4'), 32, u"BGRA 8-8-8-8"),
    Raw("RGBx", FourCc('X', 'B', '2', '4'), 32, u"RGBX 8-8-8-8"),
    Raw("RGBA", FourCc('A', 'B', '2', '4'), 32, u"RGBA 8-8-8-8"),
    // Named for the user only: compressed streams, and the mosaics of single colour samples some
    // sensors deliver, which no converter here takes.
    Format(nullptr, FourCc('H', '2', '6', '4'), FourCc('H', '2', '6', '4'), "video/x-h264", nullptr,
        0, u"H.264"),
    Format(nullptr, FourCc('H', 'E', 'V', 'C'), FourCc('H', 'E', 'V', 'C'), "video/x-h265", nullptr,
        0, u"H.265"),
    Format(nullptr, FourCc('R', 'G', 'B', '4'), FourCc('R', 'G', 'B', '4'), nullptr, nullptr, 32,
        u"RGB 32-bit"),
    Format(nullptr, FourCc('B', 'A', '8', '1'), FourCc('B', 'A', '8', '1'), kBayer, "bggr", 8,
        u"Bayer BGGR 8-bit"),
    Format(nullptr, FourCc('G', 'B', 'R', 'G'), FourCc('G', 'B', 'R', 'G'), kBayer, "gbrg", 8,
        u"Bayer GBRG 8-bit"),
    Format(nullptr, FourCc('G', 'R', 'B', 'G'), FourCc('G', 'R', 'B', 'G'), kBayer, "grbg", 8,
        u"Bayer GRBG 8-bit"),
    Format(nullptr, FourCc('R', 'G', 'G', 'B'), FourCc('R', 'G', 'G', 'B'), kBayer, "rggb", 8,
        u"Bayer RGGB 8-bit"),
};

// A linear scan in table order; gives null when no row fits.
template <class Fits> const PixelFormat* FirstThat(Fits fits) {
    for (const PixelFormat& format : kFormats) {
        if (fits(format))
            return &format;
    }
    return nullptr;
}

// A null table entry matches only an empty string, so a row without a caps format fits a caps
// query that has no format, such as image/jpeg.
bool Same(const char* a, std::string_view b) {
    return a ? b == a : b.empty();
}

} // namespace

const PixelFormat* PixelFormatNamed(std::string_view name) {
    // Rows with a null name, which exist only to show the user a title, are never found by name.
    // For "MJPEG", the MJPG row comes before the JPEG row.
    return FirstThat([&](const PixelFormat& format) { return format.name && name == format.name; });
}

const PixelFormat* PixelFormatOfV4l2(uint32_t fourcc) {
    return FirstThat([&](const PixelFormat& format) { return format.v4l2 == fourcc; });
}

const PixelFormat* PixelFormatOfSubtype(const GUID& subtype) {
    // A subtype missing from the table but built from a FourCC falls back to a V4L2 lookup by that
    // FourCC, which is kept in Data1.
    if (const PixelFormat* format
        = FirstThat([&](const PixelFormat& format) { return format.subtype == subtype; }))
        return format;
    return IsFourCcSubtype(subtype) ? PixelFormatOfV4l2(subtype.Data1) : nullptr;
}

// Rows with no media type never match. A query for image/jpeg with no format returns the first
// MJPEG row.
const PixelFormat* PixelFormatOfCaps(std::string_view mediaType, std::string_view format) {
    return FirstThat([&](const PixelFormat& row) {
        return row.mediaType && mediaType == row.mediaType && Same(row.capsFormat, format);
    });
}

// Follows table order: YUY2, UYVY, I420, Y42B, NV12.
std::vector<const char*> FormatsToBgrx() {
    std::vector<const char*> names;
    for (const PixelFormat& format : kFormats) {
        if (format.toBgrx)
            names.push_back(format.capsFormat);
    }
    return names;
}

bool IsCompressed(const PixelFormat& format) {
    // Raw and Bayer rows count as uncompressed, and so does a row with no media type.
    return format.mediaType && !Same(format.mediaType, kRaw) && !Same(format.mediaType, kBayer);
}

bool IsFourCcSubtype(const GUID& subtype) {
    // True when the GUID equals the one FourCcSubtype would build from its first field.
    return FourCcSubtype(subtype.Data1) == subtype;
}

std::string FourCcText(uint32_t fourcc) {
    // The four bytes are copied in memory order, and zero bytes are kept, so the result always has
    // four characters.
    char text[4];
    std::memcpy(text, &fourcc, sizeof text);
    return std::string(text, sizeof text);
}

uint32_t FourCcOfText(std::string_view text) {
    uint32_t fourcc = 0;
    // Text that is not exactly four bytes long gives 0, the same value FourCcOfFormatName returns
    // for an unknown name.
    if (text.size() == sizeof fourcc)
        std::memcpy(&fourcc, text.data(), sizeof fourcc);
    return fourcc;
}

std::optional<std::string> FormatNameOfFourCc(uint32_t fourcc) {
    const PixelFormat* format = PixelFormatOfV4l2(fourcc);
    // Unknown codes, and codes whose rows have no name because they are shown to the user only,
    // give nothing.
    if (!format || !format->name)
        return std::nullopt;
    return format->name;
}

uint32_t FourCcOfFormatName(const std::string& name) {
    const PixelFormat* format = PixelFormatNamed(name);
    // An unknown name gives 0.
    return format ? format->v4l2 : 0;
}

} // namespace platform::media
