/*
 * Converts text between UTF-16 and UTF-8 one code point at a time. Utf16ToUtf8 joins surrogate
 * pairs and encodes each point with AppendUtf8. Utf8ToUtf16 decodes with DecodeUtf8 and encodes
 * with AppendUtf16. A byte that is not valid UTF-8 becomes one unit from U+DC80 to U+DCFF, which
 * Utf16ToUtf8 turns back into that byte, so any byte string survives the round trip.
 */
#include "platform/com/utf8.h"

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// The unpaired low surrogates that stand for the bytes 0x80 to 0xFF that are not UTF-8.
constexpr char32_t kEscapedByte = 0xDC00;

bool IsEscapedByte(char32_t unit) {
    // Only U+DC80 to U+DCFF qualify: bytes below 0x80 are always decoded as themselves, never
    // escaped.
    return unit >= kEscapedByte + 0x80 && unit <= kEscapedByte + 0xFF;
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Expects a code no greater than 0x10FFFF. For example, U+00E9 gives 0xC3 then 0xA9.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
        return;
    }
    // For example, U+1F600 minus 0x10000 is 0xF600, which gives the pair 0xD83D and 0xDE00.
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}

// Decodes one UTF-8 sequence at text[at]; sets `length` to the bytes it used (1 when malformed,
// and the lead byte escaped).
char32_t DecodeUtf8(std::string_view text, size_t at, size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const char32_t escaped = kEscapedByte + lead;
    length = 1;
    if (lead < 0x80)
        return lead;
    size_t extra = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        return escaped;
    }
    // A sequence cut off at the end escapes only its lead byte; the bytes after it are decoded on
    // their own.
    if (at + extra >= text.size())
        return escaped;
    for (size_t i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return escaped;
        code = (code << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 yields 0, which is below 0x80. So every accepted
    // value is a scalar value.
    if (code < minimum || code > 0x10FFFF || IsHighSurrogate(code) || IsLowSurrogate(code))
        return escaped;
    length = extra + 1;
    return code;
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        // A high surrogate with nothing valid after it falls through to U+FFFD.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (IsEscapedByte(unit)) {
            out += static_cast<char>(unit - kEscapedByte);
            continue;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            unit = kReplacement;
        }
        AppendUtf8(out, unit);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // The length is at least 1, so the loop always moves forward.
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        AppendUtf16(out, DecodeUtf8(text, i, length));
        i += length;
    }
    return out;
}

std::string PathToUtf8(LPCTSTR path) {
    return path ? Utf16ToUtf8(path) : std::string();
}

} // namespace platform
