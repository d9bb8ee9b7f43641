// The pixel formats the media layer knows, in one table: the name a mode carries, V4L2's code,
// the media subtype, GStreamer's caps, the bits a pixel takes and the name the user reads. Every
// part of the layer that turns one of these into another asks here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/guids.h"

namespace platform::media {

constexpr uint32_t FourCc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a))
        | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8
        | static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// The media subtype of four characters `fourcc`: MEDIASUBTYPE_YUY2 with another first field.
constexpr GUID FourCcSubtype(uint32_t fourcc) {
    GUID subtype = MEDIASUBTYPE_YUY2;
    subtype.Data1 = fourcc;
    return subtype;
}

struct PixelFormat {
    // What a CaptureMode's format holds: GStreamer's name of the raw format, but MJPEG for JPEG
    // frames and RGB24 for the bitmap order B, G, R. Null for a format that is only named for the
    // user, which the layer cannot take.
    const char* name;
    uint32_t v4l2; // V4L2's pixel format
    GUID subtype;
    const char* mediaType; // of GStreamer's caps; null for none
    const char* capsFormat; // the caps' format field; null for none
    int bitsPerPixel;
    const char16_t* title; // the format's usual name, as the user reads it
    bool toBgrx = false; // the Sample Grabber's own converter takes it (yuv_to_bgrx)
};

// The format a CaptureMode's format `name` names; null for none.
const PixelFormat* PixelFormatNamed(std::string_view name);
// The format of V4L2 code `fourcc`; null for one the table does not hold.
const PixelFormat* PixelFormatOfV4l2(uint32_t fourcc);
// The format of media subtype `subtype`, or of the V4L2 code a fourcc subtype carries; null for
// none.
const PixelFormat* PixelFormatOfSubtype(const GUID& subtype);
// The format of GStreamer caps of media type `mediaType` and format field `format` (empty for
// none); null for none.
const PixelFormat* PixelFormatOfCaps(std::string_view mediaType, std::string_view format);

// GStreamer's names of the formats the Sample Grabber's own converter takes, in the table's order.
std::vector<const char*> FormatsToBgrx();

// Whether frames of `format` vary in size: compressed, neither raw video nor a mosaic.
bool IsCompressed(const PixelFormat& format);

// Whether `subtype` is four characters in MEDIASUBTYPE_YUY2's pattern.
bool IsFourCcSubtype(const GUID& subtype);
// Four characters as text, and back (0 for text of another length).
std::string FourCcText(uint32_t fourcc);
uint32_t FourCcOfText(std::string_view text);

// The name a CaptureMode uses for V4L2 pixel format `fourcc`; nothing for a format the layer cannot
// take.
std::optional<std::string> FormatNameOfFourCc(uint32_t fourcc);
// The V4L2 pixel format of a CaptureMode's format name; 0 for an unknown name.
uint32_t FourCcOfFormatName(const std::string& name);

} // namespace platform::media
