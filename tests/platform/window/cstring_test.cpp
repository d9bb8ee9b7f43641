// CString's operations, formatting and string resources.
#include <gtest/gtest.h>

#include "platform/com/cstring.h"
#include "platform/testing/faults.h"
#include "tests/platform/window/test_resources.h"

namespace {

// Each case formats one int through CString::Format and compares the whole UTF-16 result; on
// failure the format string is printed in UTF-8 so the failing case can be identified.
TEST(CStringTest, FormatsIntegerConversions) {
    struct Case {
        const char16_t* format;
        int value;
        const char16_t* expected;
    };
    for (const Case& c : {
             // "%u" with -1 expects 4294967295, the same 32 bits read unsigned. "%05d" with -42
             // puts the zeros after the sign. "%%" yields one percent sign. The last case expects
             // a backslash to pass through as written and a trailing lone % to be dropped.
             Case { u"%d", -42, u"-42" },
             Case { u"%5d|", 42, u"   42|" },
             Case { u"%-5d|", 42, u"42   |" },
             Case { u"%05d", -42, u"-0042" },
             Case { u"%u", -1, u"4294967295" },
             Case { u"%x", 255, u"ff" },
             Case { u"%08X", 0xBEEF, u"0000BEEF" },
             Case { u"%ld", -7, u"-7" },
             Case { u"%02d-%%", 5, u"05-%" },
             Case { u"\\%i%", 3, u"\\3" },
         }) {
        CString text;
        text.Format(c.format, c.value);
        EXPECT_EQ(text.str(), std::u16string(c.expected)) << CString(c.format).ToUtf8();
    }
}

TEST(CStringTest, FormatsSeveralArgumentsInOrder) {
    CString text;
    text.Format(u"%02d-%02d-%02d.bmp", 7, 5, 9);
    EXPECT_EQ(text, u"07-05-09.bmp");
    // %I64d takes a 64-bit argument, and -5000000000 does not fit in 32 bits. If the width were
    // read wrongly, both this number and the following 12 would come out wrong.
    text.Format(u"%I64d and %d", static_cast<long long>(-5000000000LL), 12);
    EXPECT_EQ(text, u"-5000000000 and 12");
}

TEST(CStringTest, RightLowerCompareAndConcatenation) {
    CString name(u"Video.AVI");
    EXPECT_EQ(name.Right(4), u".AVI");
    // Right clamps a count past the length to the whole string and gives an empty string for zero.
    EXPECT_EQ(name.Right(40), u"Video.AVI");
    EXPECT_EQ(name.Right(0), u"");
    CString lowered(u"ÄBC.Avi");
    EXPECT_EQ(lowered.MakeLower(), u"Äbc.avi"); // only A to Z change
    EXPECT_EQ(CString(u"abc").Compare(u"abc"), 0);
    // Compare is lexicographic by code unit: a proper prefix sorts first ("ab" before "abc"), and
    // "b" sorts after "abc" on its first unit.
    EXPECT_LT(CString(u"ab").Compare(u"abc"), 0);
    EXPECT_GT(CString(u"b").Compare(u"abc"), 0);
    // operator+ accepts a CString with a char16_t literal on either side, and += appends in place.
    CString joined = CString(u"folder") + u"/" + CString(u"file");
    joined += u".bmp";
    EXPECT_EQ(joined, u"folder/file.bmp");
    EXPECT_EQ(u"x" + CString(u"y"), u"xy");
    // The cast selects the const TCHAR* constructor; a null pointer gives an empty string.
    EXPECT_TRUE(CString(static_cast<const TCHAR*>(nullptr)).IsEmpty());
    // The two-argument constructor copies only the first count code units.
    EXPECT_EQ(CString(u"abcdef", 3), u"abc");
}

TEST(CStringTest, Utf8RoundTripsAndKeepsBrokenInputsBytes) {
    std::string text = "Kamera \xC3\xA4 \xE2\x82\xAC \xF0\x9F\x93\xB7"; // ä € and a camera emoji
    // The expected length traces as: "Kamera " is 7 units, then ä, €, and the two spaces add 4,
    // and the emoji adds a surrogate pair of 2, giving 13.
    CString wide = CString::FromUtf8(text);
    EXPECT_EQ(wide.GetLength(), 13); // the emoji takes two code units
    EXPECT_EQ(wide.ToUtf8(), text);
    // A byte that is not valid UTF-8 becomes U+DC00 plus the byte (0xFF becomes 0xDCFF). A
    // truncated sequence keeps each of its bytes that way, and ToUtf8 turns such units back into
    // the original bytes.
    EXPECT_EQ(CString::FromUtf8("a\xFF"
                                "b")
                  .str(),
        u"a\xDCFF"
        u"b");
    EXPECT_EQ(CString::FromUtf8("\xE2\x82").str(), u"\xDCE2\xDC82");
    EXPECT_EQ(CString::FromUtf8("\xE2\x82").ToUtf8(), "\xE2\x82");
}

TEST(CStringArrayTest, AddsInOrderAndEmpties) {
    CStringArray names;
    // Add returns the index of the new element and accepts duplicates.
    EXPECT_EQ(names.Add(u"Front"), 0);
    EXPECT_EQ(names.Add(u"Front"), 1);
    EXPECT_EQ(names.Add(u"Rear"), 2);
    EXPECT_EQ(names.GetSize(), 3);
    EXPECT_EQ(names[2], u"Rear");
    names.RemoveAll();
    // GetCount and GetSize both report the number of elements.
    EXPECT_EQ(names.GetCount(), 0);
}

TEST(LoadStringTest, LoadsByNumberAndFailsWithoutChangingTheString) {
    platform::testing::FaultScope faults;
    CString text(u"unchanged");
    // A failed load leaves the string as it was, whether the id is unknown or the resource text is
    // empty.
    EXPECT_FALSE(text.LoadString(9999));
    EXPECT_EQ(text, u"unchanged");
    EXPECT_FALSE(text.LoadString(camlark::test::EmptyString));
    EXPECT_EQ(text, u"unchanged");
    EXPECT_TRUE(text.LoadString(camlark::test::AboutString));
    EXPECT_EQ(text, u"&About Test...");

    // The fault makes LoadString fail with E_FAIL for calls tagged "500". The count below shows
    // that both AboutString loads, the successful one and the refused one, carry that tag.
    platform::testing::InjectFault("LoadString", E_FAIL, { u"500" });
    CString refused(u"before");
    EXPECT_FALSE(refused.LoadString(camlark::test::AboutString));
    EXPECT_EQ(refused, u"before");
    EXPECT_EQ(platform::testing::CallCount("LoadString", u"500"),
        2); // the load above and the refused one
}

} // namespace
