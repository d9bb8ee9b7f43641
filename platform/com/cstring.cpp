/*
 * Implements CString over a std::u16string, with a small printf subset. Format walks the pattern,
 * copies plain characters, reads each conversion with ReadConversion and lets FormatInteger render
 * integer conversions through snprintf, every value widened to long long. Other conversion letters
 * add nothing to the result.
 */
#include "platform/com/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/com/fault_point.h"
#include "platform/com/utf8.h"

namespace {

// Counts code units up to the terminating zero; the pointer must not be null.
size_t LengthOf(const TCHAR* text) {
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// One conversion of a format string: flags, width and precision as ASCII, the length modifier
// and the conversion letter.
struct Conversion {
    std::string directive; // "%-08" and the like, without length modifier and letter
    int lengthBits = 32; // 16 for h, 64 for ll and I64
    char letter = 0;
};

// Reads the conversion starting after '%' at `pos`; leaves `pos` after its letter.
Conversion ReadConversion(const std::u16string& format, size_t& pos) {
    Conversion conversion;
    conversion.directive = "%";
    while (pos < format.size()) {
        char16_t c = format[pos];
        // Only flags, digits and '.' are collected: "%-08.3u" gives the directive "%-08.3" and
        // leaves pos at 'u'.
        if (c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0' || c == u'.'
            || (c >= u'1' && c <= u'9')) {
            conversion.directive += static_cast<char>(c);
            ++pos;
        } else {
            break;
        }
    }
    // "ll" is tried before a single 'l', so "%lld" reads as 64 bits with letter 'd' rather than as
    // 'l' followed by letter 'l'.
    if (format.compare(pos, 3, u"I64") == 0) {
        conversion.lengthBits = 64;
        pos += 3;
    } else if (format.compare(pos, 2, u"ll") == 0) {
        conversion.lengthBits = 64;
        pos += 2;
    } else if (pos < format.size() && format[pos] == u'l') {
        ++pos; // long is 32 bits wide in the framework's world
    } else if (pos < format.size() && format[pos] == u'h') {
        conversion.lengthBits = 16;
        ++pos;
    }
    // A '%' at the very end of the pattern leaves letter 0, for which Format writes nothing.
    if (pos < format.size())
        conversion.letter = static_cast<char>(format[pos++]);
    return conversion;
}

std::string FormatInteger(const Conversion& conversion, va_list& args) {
    // Every value is passed to snprintf as long long, so "ll" is always added: directive "%-5"
    // with letter 'u' becomes "%-5llu".
    std::string directive = conversion.directive + "ll" + conversion.letter;
    bool isSigned = conversion.letter == 'd' || conversion.letter == 'i';
    long long value = 0;
    if (conversion.lengthBits == 64) {
        value = va_arg(args, long long);
    } else {
        // Arguments narrower than int arrive promoted to int and are narrowed here: with h, 65535
        // prints -1 for 'd' and 65535 for 'u'; a 32-bit 'u' of 0xFFFFFFFF stays 4294967295 instead
        // of turning negative.
        int raw = va_arg(args, int);
        if (conversion.lengthBits == 16)
            value = isSigned ? static_cast<short>(raw) : static_cast<unsigned short>(raw);
        else
            value = isSigned ? raw : static_cast<long long>(static_cast<unsigned>(raw));
    }
    char buffer[128];
    // Output past 127 characters is cut off, snprintf still ending the buffer with a zero.
    std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
    return buffer;
}

} // namespace

CString::CString(const TCHAR* text) {
    if (text != nullptr)
        text_.assign(text, LengthOf(text));
}

CString::CString(const TCHAR* text, int length) {
    // A zero or negative length gives the empty string.
    if (text != nullptr && length > 0)
        text_.assign(text, static_cast<size_t>(length));
}

CString::CString(const std::u16string& text) : text_(text) { }

CString CString::Right(int count) const {
    if (count <= 0)
        return CString();
    // Example: "camera" with Right(3) gives "era"; Right(10) gives "camera" itself.
    if (static_cast<size_t>(count) >= text_.size())
        return *this;
    return CString(text_.substr(text_.size() - static_cast<size_t>(count)));
}

CString& CString::MakeLower() {
    for (char16_t& c : text_) {
        // Only ASCII capitals change; other characters are left as they are.
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return *this;
}

void CString::Format(const TCHAR* format, ...) {
    // The pattern is copied first, so a format pointing into this string's own text still reads it
    // unchanged; text_ is replaced only at the end.
    std::u16string pattern = CString(format).str();
    std::u16string result;
    va_list args;
    va_start(args, format);
    for (size_t pos = 0; pos < pattern.size();) {
        char16_t c = pattern[pos++];
        if (c != u'%') {
            result += c;
            continue;
        }
        // "%%" writes one '%' and takes no argument.
        if (pos < pattern.size() && pattern[pos] == u'%') {
            result += u'%';
            ++pos;
            continue;
        }
        Conversion conversion = ReadConversion(pattern, pos);
        switch (conversion.letter) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            for (char digit : FormatInteger(conversion, args))
                result += static_cast<char16_t>(digit);
            break;
        default:
            break; // unsupported conversions produce nothing
        }
    }
    va_end(args);
    text_ = result;
}

int CString::Compare(const TCHAR* other) const {
    // A null pointer compares as the empty string.
    return text_.compare(other == nullptr ? std::u16string() : std::u16string(other));
}

CString& CString::operator+=(const CString& other) {
    text_ += other.text_;
    return *this;
}

CString& CString::operator+=(const TCHAR* other) {
    text_ += CString(other).text_;
    return *this;
}

CString operator+(const CString& a, const CString& b) {
    return CString(a.text_ + b.text_);
}
CString operator+(const CString& a, const TCHAR* b) {
    return CString(a.text_ + CString(b).text_);
}
CString operator+(const TCHAR* a, const CString& b) {
    return CString(CString(a).text_ + b.text_);
}

std::string CString::ToUtf8() const {
    return platform::Utf16ToUtf8(text_);
}

CString CString::FromUtf8(const std::string& text) {
    return CString(platform::Utf8ToUtf16(text));
}

INT_PTR CStringArray::Add(const CString& text) {
    items_.push_back(text);
    return static_cast<INT_PTR>(items_.size()) - 1;
}
