/*
 * Tests conversion between UTF-16 and UTF-8. Well-formed text round trips, including a character
 * outside the basic plane, which becomes a surrogate pair. Bytes that are not UTF-8 travel as
 * unpaired low surrogates, so any file name survives the trip both ways.
 */
#include <gtest/gtest.h>

#include "platform/com/utf8.h"

namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

struct TextCase {
    std::u16string utf16;
    std::string utf8;
};

class Utf8RoundTrip : public testing::TestWithParam<TextCase> { };

TEST_P(Utf8RoundTrip, ConvertsBothWays) {
    EXPECT_EQ(Utf16ToUtf8(GetParam().utf16), GetParam().utf8);
    EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8RoundTrip,
    testing::Values(TextCase { u"", "" }, TextCase { u"/tmp/TFR1A.tmp", "/tmp/TFR1A.tmp" },
        TextCase { u"caf\u00e9", "caf\xc3\xa9" }, TextCase { u"\u20ac", "\xe2\x82\xac" },
        TextCase { u"\U0001F600", "\xf0\x9f\x98\x80" }));

// Only low surrogates DC80 through DCFF carry a byte, which is their low eight bits, so DCFF gives
// byte 0xFF; a high surrogate, DC00 or DC7F carries no byte and becomes U+FFFD.
TEST(Utf8Malformed, UnpairedSurrogatesThatStandForNoByteBecomeReplacementCharacters) {
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800') + u"a"),
        "\xef\xbf\xbd"
        "a");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xDC00')), "\xef\xbf\xbd");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xDC7F')), "\xef\xbf\xbd");
}

// A file name may hold any byte: each byte of a malformed sequence travels as one unpaired
// surrogate and comes back as itself.
TEST(Utf8Malformed, BytesThatAreNotUtf8RoundTrip) {
    const TextCase cases[] = {
        { u"a\xDCFF", "a\xff" },
        { u"\xDCC3", "\xc3" }, // cut short
        { u"\xDCC0\xDCAF", "\xc0\xaf" }, // overlong "/"
        { u"\xDCED\xDCA0\xDC80", "\xed\xa0\x80" }, // an encoded surrogate
        { u"/tmp/\xDCFF\xDCFE/caf\u00e9", "/tmp/\xff\xfe/caf\xc3\xa9" },
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

} // namespace
