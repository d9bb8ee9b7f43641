// Conversions between the platform's UTF-16 text and the UTF-8 that POSIX, Qt and GStreamer take.
// Internal to the platform layer.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/types.h"

namespace platform {

// Bytes that are not UTF-8 (a file name may hold any byte but '/' and NUL) travel through UTF-16
// as unpaired low surrogates U+DC80 to U+DCFF, one per byte, and come back as those bytes, so that
// every path Linux takes round-trips.
// Those surrogates become their bytes again; any other unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Each byte of a malformed sequence becomes U+DC00 plus the byte.
std::u16string Utf8ToUtf16(std::string_view text);
// The UTF-8 form of a null-terminated UTF-16 path; null gives the empty string.
std::string PathToUtf8(LPCTSTR path);

} // namespace platform
