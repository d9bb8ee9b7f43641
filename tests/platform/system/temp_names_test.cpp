#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>

#include "platform/com/utf8.h"
#include "platform/system/files.h"
#include "tests/platform/system/scratch.h"

namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

// Sets TMPDIR (or removes it) for one test and puts the old value back.
class TmpdirScope {
public:
    explicit TmpdirScope(const char* value) {
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        if (value)
            setenv("TMPDIR", value, 1);
        else
            unsetenv("TMPDIR");
    }
    ~TmpdirScope() {
        if (old_)
            setenv("TMPDIR", old_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> old_;
};

struct TempPathCase {
    const char* label;
    std::optional<std::string> tmpdir; // nothing: unset
    std::u16string expected; // empty: 0 is returned
};

class TempPathTest : public testing::TestWithParam<TempPathCase> { };

TEST_P(TempPathTest, GivesTheFolderWithATrailingSlash) {
    const TempPathCase& c = GetParam();
    TmpdirScope scope(c.tmpdir ? c.tmpdir->c_str() : nullptr);
    TCHAR buffer[300];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const DWORD length = GetTempPath(256, buffer);
    if (c.expected.empty()) {
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(buffer[0], u'#');
        return;
    }
    ASSERT_EQ(length, c.expected.size());
    EXPECT_EQ(std::u16string(buffer), c.expected);
}

const std::string kLongest = "/" + std::string(253, 'd') + "/"; // 255 characters
const std::string kTooLong = "/" + std::string(254, 'd'); // 256 with the slash added

INSTANTIATE_TEST_SUITE_P(Folders, TempPathTest,
    testing::Values(TempPathCase { "unset", std::nullopt, u"/tmp/" },
        TempPathCase { "empty", "", u"/tmp/" },
        TempPathCase { "with_slash", "/var/spool/", u"/var/spool/" },
        TempPathCase { "without_slash", "/var/spool", u"/var/spool/" },
        TempPathCase { "non_ascii", "/tmp/caf\xc3\xa9", u"/tmp/caf\u00e9/" },
        TempPathCase { "longest", kLongest, Utf8ToUtf16(kLongest) },
        TempPathCase { "too_long", kTooLong, u"" }, TempPathCase { "not_utf8", "/tmp/\xff", u"" }),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TempPathBuffer, TooSmallABufferGetsTheNeededLengthAndNothingCopied) {
    TmpdirScope scope("/var/spool");
    TCHAR buffer[16] = u"untouched";
    EXPECT_EQ(GetTempPath(11, buffer), 12u); // "/var/spool/" and its terminator
    EXPECT_EQ(std::u16string(buffer), u"untouched");
    EXPECT_EQ(GetTempPath(0, nullptr), 12u);
    EXPECT_EQ(GetTempPath(12, buffer), 11u);
    EXPECT_EQ(std::u16string(buffer), u"/var/spool/");
}

class TempFileNameTest : public testing::Test {
protected:
    std::u16string Folder() const { return Utf8ToUtf16(scratch_.path().string() + "/"); }
    camlark::tests::ScratchFolder scratch_;
};

TEST_F(TempFileNameTest, CreatesAnEmptyPrivateFileNamedByPrefixAndHexNumber) {
    TCHAR name[MAX_PATH];
    const UINT number = GetTempFileName(Folder().c_str(), u"TFRIGNORED", 0, name);
    ASSERT_NE(number, 0u);
    const std::string path = Utf16ToUtf8(name);
    std::smatch match;
    const std::string folder = scratch_.path().string() + "/";
    ASSERT_EQ(path.compare(0, folder.size(), folder), 0) << path;
    const std::string file = path.substr(folder.size());
    ASSERT_TRUE(std::regex_match(file, match, std::regex("TFR([0-9A-F]{1,4})\\.tmp"))) << file;
    EXPECT_EQ(std::stoul(match[1], nullptr, 16), number);
    struct stat info { };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(TempFileNameTest, AddsTheSeparatorAFolderLacks) {
    TCHAR name[MAX_PATH];
    const std::u16string folder = Utf8ToUtf16(scratch_.path().string());
    ASSERT_NE(GetTempFileName(folder.c_str(), u"AB", 0, name), 0u);
    const std::string path = Utf16ToUtf8(name);
    EXPECT_EQ(path.compare(0, folder.size() + 3, Utf16ToUtf8(folder) + "/AB"), 0) << path;
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(TempFileNameTest, NeverReusesATakenNameNorTouchesItsFile) {
    TCHAR first[MAX_PATH];
    const UINT number = GetTempFileName(Folder().c_str(), u"TFR", 0, first);
    ASSERT_NE(number, 0u);
    // Take the names that would come next, each with content of its own.
    std::vector<std::string> planted;
    for (UINT next = number + 1; next <= number + 3; ++next) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", next & 0xFFFF);
        planted.push_back(scratch_ / (std::string("TFR") + hex + ".tmp"));
        std::ofstream(planted.back()) << "keep";
    }
    TCHAR second[MAX_PATH];
    ASSERT_NE(GetTempFileName(Folder().c_str(), u"TFR", 0, second), 0u);
    const std::string secondPath = Utf16ToUtf8(second);
    EXPECT_NE(secondPath, Utf16ToUtf8(first));
    for (const std::string& path : planted) {
        EXPECT_NE(secondPath, path);
        std::ifstream in(path);
        std::string content;
        in >> content;
        EXPECT_EQ(content, "keep") << path;
    }
}

TEST_F(TempFileNameTest, FailsInAMissingFolder) {
    TCHAR name[MAX_PATH];
    const std::u16string folder = Utf8ToUtf16(scratch_ / "missing/");
    EXPECT_EQ(GetTempFileName(folder.c_str(), u"TFR", 0, name), 0u);
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "missing"));
}

TEST_F(TempFileNameTest, AGivenNumberFormsTheNameWithoutCreatingIt) {
    TCHAR name[MAX_PATH];
    EXPECT_EQ(GetTempFileName(Folder().c_str(), u"TFR", 0xBEEF, name), 0xBEEFu);
    EXPECT_EQ(Utf16ToUtf8(name), scratch_ / "TFRBEEF.tmp");
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "TFRBEEF.tmp"));
}

} // namespace
