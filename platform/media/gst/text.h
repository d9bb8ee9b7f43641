// Conversions between the platform's UTF-16 text and the UTF-8 that GStreamer and POSIX take.
#pragma once

#include <string>
#include <string_view>

namespace platform::media::gst {

std::u16string ToUtf16(std::string_view text);
std::string ToUtf8(std::u16string_view text);

} // namespace platform::media::gst
