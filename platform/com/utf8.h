// Conversions between the platform's UTF-16 text and the UTF-8 that POSIX, Qt and GStreamer take.
// Internal to the platform layer.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/types.h"

namespace platform {

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Malformed sequences become U+FFFD, one per offending byte.
std::u16string Utf8ToUtf16(std::string_view text);
// The UTF-8 form of a null-terminated UTF-16 path; null gives the empty string.
std::string PathToUtf8(LPCTSTR path);

} // namespace platform
