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

TEST(Utf8Malformed, BecomesReplacementCharacters) {
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800') + u"a"),
        "\xef\xbf\xbd"
        "a");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xDC00')), "\xef\xbf\xbd");
    EXPECT_EQ(Utf8ToUtf16("a\xff"), u"a\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xc3"), u"\uFFFD"); // cut short
    EXPECT_EQ(Utf8ToUtf16("\xc0\xaf"), u"\uFFFD\uFFFD"); // overlong "/"
    EXPECT_EQ(Utf8ToUtf16("\xed\xa0\x80"), u"\uFFFD\uFFFD\uFFFD"); // an encoded surrogate
}

} // namespace
