/*
 * Tests the POSIX versions of GetTempPath, GetTempFileName and CreateTemporaryFile, each against a
 * scratch folder that TmpdirScope sets as $TMPDIR. GetTempPath is expected to make a folder
 * <base>/camlark-XXXXXX that only this user can enter, return it in UTF-16 with a trailing slash,
 * give the same folder again on a later call, and make a new one once the old one is no longer
 * private. GetTempFileName is expected to name files as prefix, hex number and .tmp, and to keep
 * to the size rules of a Windows-style buffer. PrivateFoldersIn lists camlark- folders before and
 * after a call to show that a failure leaves no folder behind.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/com/utf8.h"
#include "platform/system/files.h"
#include "platform/system/temp_names.h"
#include "tests/platform/system/scratch.h"
#include "tests/support/temp_folders.h"

namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

using camlark::test::TmpdirScope;

// The folder a case sets as $TMPDIR, made inside the scratch folder (or nothing: unset).
struct TempPathCase {
    const char* label;
    std::optional<std::string> tmpdir; // relative to the scratch folder; nothing: unset
    bool given; // whether a folder comes back
};

class TempPathTest : public testing::TestWithParam<TempPathCase> {
protected:
    camlark::test::ScratchFolder scratch_;
};

// Names of the form <base>/camlark-XXXXXX/ in `base`.
std::vector<std::filesystem::path> PrivateFoldersIn(const std::string& base) {
    std::vector<std::filesystem::path> found;
    // The error_code overload does not throw, so a base that cannot be opened gives an empty list;
    // only the camlark- prefix is matched, not the six-character suffix.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(base, ignored))
        if (entry.path().filename().string().rfind("camlark-", 0) == 0)
            found.push_back(entry.path());
    return found;
}

TEST_P(TempPathTest, GivesAFolderOfItsOwnThatOnlyThisUserCanEnter) {
    const TempPathCase& c = GetParam();
    // With $TMPDIR unset, the folder is expected under /var/tmp, so that is the base whose listing
    // is compared.
    std::string base = "/var/tmp";
    if (c.tmpdir) {
        base = scratch_.path().string() + *c.tmpdir;
        std::filesystem::create_directories(base);
    }
    const std::vector<std::filesystem::path> before = PrivateFoldersIn(base);
    // nullptr is passed for the unset case, matching the nothing-means-unset rule of TempPathCase.
    TmpdirScope scope(c.tmpdir ? base.c_str() : nullptr);
    TCHAR buffer[300];
    // Filling the buffer with '#' shows whether a failing call wrote anything into it.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const DWORD length = GetTempPath(256, buffer);
    const std::vector<std::filesystem::path> after = PrivateFoldersIn(base);
    if (!c.given) {
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(buffer[0], u'#');
        EXPECT_EQ(after, before) << "a folder was left behind";
        return;
    }
    ASSERT_GT(length, 0u);
    const std::string folder = Utf16ToUtf8(std::u16string(buffer, length));
    // The returned length leaves out the terminator, so it equals the length up to the first NUL.
    EXPECT_EQ(length, std::u16string(buffer).size());
    std::string trimmed = base;
    // Trailing slashes are dropped so that "/spool/" and "/spool" both expect exactly one slash
    // before camlark-.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::string prefix = trimmed + "/camlark-";
    ASSERT_EQ(folder.compare(0, prefix.size(), prefix), 0) << folder;
    // The suffix is six letters or digits, followed by the trailing slash.
    EXPECT_TRUE(std::regex_match(folder.substr(prefix.size()), std::regex("[A-Za-z0-9]{6}/")))
        << folder;
    struct stat info { };
    ASSERT_EQ(lstat(folder.c_str(), &info), 0) << folder;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Mode 0700 together with this user's uid is what makes the folder private.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
    // The same folder serves the whole process.
    TCHAR again[300];
    ASSERT_EQ(GetTempPath(256, again), length);
    EXPECT_EQ(std::u16string(again), std::u16string(buffer));
    // Only the /var/tmp folder is removed here; the other cases made theirs inside scratch_.
    if (!c.tmpdir)
        rmdir(folder.c_str());
}

// 239 characters of base leave the longest folder, 255 with "/camlark-XXXXXX/".
std::string BaseOfLength(size_t scratchLength, size_t total) {
    // Example: with a 20-character scratch path and total 239, this gives "/" plus 218 'd's, so
    // the full base is 20 + 1 + 218 = 239 characters.
    return "/" + std::string(total - scratchLength - 1, 'd');
}

INSTANTIATE_TEST_SUITE_P(Folders, TempPathTest,
    testing::Values(TempPathCase { "unset_means_var_tmp", std::nullopt, true },
        TempPathCase { "with_slash", "/spool/", true },
        TempPathCase { "without_slash", "/spool", true },
        TempPathCase { "non_ascii", "/caf\xc3\xa9", true },
        TempPathCase { "not_utf8", "/\xff", true }),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TempPathLength, TheLongestFolderIs255CharactersWithItsSlash) {
    camlark::test::ScratchFolder scratch;
    const size_t scratchLength = scratch.path().string().size();
    // 239 characters of base plus 16 for "/camlark-XXXXXX/" make 255, the longest folder allowed;
    // 240 would make 256, so 0 is returned and no folder is made.
    for (const auto& [total, given] : { std::pair { 239u, true }, std::pair { 240u, false } }) {
        const std::string base = scratch.path().string() + BaseOfLength(scratchLength, total);
        std::filesystem::create_directories(base);
        TmpdirScope scope(base.c_str());
        TCHAR buffer[300];
        const DWORD length = GetTempPath(300, buffer);
        EXPECT_EQ(length, given ? 255u : 0u) << total;
        EXPECT_EQ(PrivateFoldersIn(base).size(), given ? 1u : 0u) << total;
    }
}

TEST(TempPathBuffer, TooSmallABufferGetsTheNeededLengthAndNothingCopied) {
    camlark::test::ScratchFolder scratch;
    TmpdirScope scope(scratch.path().c_str());
    const DWORD needed = GetTempPath(0, nullptr);
    // The needed size counts the terminator: a 20-character scratch path gives 20 + 16 + 1 = 37.
    const DWORD expected = static_cast<DWORD>(scratch.path().string().size() + 17);
    EXPECT_EQ(needed, expected); // "/camlark-XXXXXX/" and the terminator
    TCHAR buffer[300] = u"untouched";
    // One unit short gets back the needed size and leaves the buffer untouched; an exact fit gets
    // back the length without the terminator.
    EXPECT_EQ(GetTempPath(needed - 1, buffer), needed);
    EXPECT_EQ(std::u16string(buffer), u"untouched");
    EXPECT_EQ(GetTempPath(needed, buffer), needed - 1);
    EXPECT_EQ(std::u16string(buffer).size(), needed - 1);
}

TEST(TempPathFolder, AFolderThatIsNoLongerPrivateIsReplacedByANewOne) {
    camlark::test::ScratchFolder scratch;
    TmpdirScope scope(scratch.path().c_str());
    TCHAR first[300];
    const DWORD length = GetTempPath(300, first);
    ASSERT_GT(length, 0u);
    const std::string opened = Utf16ToUtf8(first);
    // After the mode is opened to 0777 the folder is no longer private, so the next call must make
    // a new 0700 folder rather than reuse this one.
    ASSERT_EQ(chmod(opened.c_str(), 0777), 0);
    TCHAR second[300];
    ASSERT_GT(GetTempPath(300, second), 0u);
    EXPECT_NE(std::u16string(second), std::u16string(first));
    struct stat info { };
    ASSERT_EQ(lstat(Utf16ToUtf8(second).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

class TempFileNameTest : public testing::Test {
protected:
    std::u16string Folder() const { return Utf8ToUtf16(scratch_.path().string() + "/"); }
    camlark::test::ScratchFolder scratch_;
};

TEST_F(TempFileNameTest, CreatesAnEmptyPrivateFileNamedByPrefixAndHexNumber) {
    TCHAR name[MAX_PATH];
    // Number 0 asks for a new unique file to be made; only the first three characters of the
    // prefix, TFR, appear in the name.
    const UINT number = GetTempFileName(Folder().c_str(), u"TFRIGNORED", 0, name);
    ASSERT_NE(number, 0u);
    const std::string path = Utf16ToUtf8(name);
    std::smatch match;
    const std::string folder = scratch_.path().string() + "/";
    ASSERT_EQ(path.compare(0, folder.size(), folder), 0) << path;
    const std::string file = path.substr(folder.size());
    ASSERT_TRUE(std::regex_match(file, match, std::regex("TFR([0-9A-F]{1,4})\\.tmp"))) << file;
    // The hex digits in the name are the number the call returned.
    EXPECT_EQ(std::stoul(match[1], nullptr, 16), number);
    struct stat info { };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
    // A new file is created empty and readable and writable only by its owner.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(TempFileNameTest, AddsTheSeparatorAFolderLacks) {
    TCHAR name[MAX_PATH];
    // The folder is given without a trailing slash, yet the name must still have "/" before the
    // prefix.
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
    // The three names after the first are planted, each with its own content; the number is masked
    // to four hex digits as the names are.
    for (UINT next = number + 1; next <= number + 3; ++next) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", next & 0xFFFF);
        planted.push_back(scratch_ / (std::string("TFR") + hex + ".tmp"));
        std::ofstream(planted.back()) << "keep";
    }
    TCHAR second[MAX_PATH];
    // The second call must pass over every planted name, neither reusing one nor overwriting its
    // content.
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
    // A failing call must not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "missing"));
}

TEST_F(TempFileNameTest, AGivenNumberFormsTheNameWithoutCreatingIt) {
    TCHAR name[MAX_PATH];
    // A nonzero number is used as given: the name is formed and the number returned, but no file
    // is made.
    EXPECT_EQ(GetTempFileName(Folder().c_str(), u"TFR", 0xBEEF, name), 0xBEEFu);
    EXPECT_EQ(Utf16ToUtf8(name), scratch_ / "TFRBEEF.tmp");
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "TFRBEEF.tmp"));
}

} // namespace

namespace {

using platform::system::CreateTemporaryFile;
using platform::system::TemporaryFile;

TEST(CreateTemporaryFile, MakesAPrivateFileUnderAnyPathLinuxTakesOrSaysWhyNot) {
    camlark::test::ScratchFolder scratch;
    const std::string base = scratch.path().string();
    const std::string deep = base + "/" + std::string(200, 'a') + "/" + std::string(200, 'b');
    std::filesystem::create_directories(deep);
    // A base over 400 characters deep, beyond a Windows path's 260 units, and a base that is not
    // UTF-8 must both succeed; a missing base and a request for more room than the device has
    // fail, with the system's error text as the reason.
    struct Case {
        const char* label;
        std::string tmpdir;
        // The room the file asks for: 0 asks for none, and 1 << 62 bytes is far more than the
        // scratch device holds.
        uint64_t room;
        std::string reason; // empty: the file is made
    } cases[] = {
        { "past the 260 units of a Windows path", deep, 0, "" },
        { "not UTF-8", base + "/\xff\xfe", 0, "" },
        { "missing", base + "/missing", 0, "No such file or directory" },
        { "no room", base, uint64_t { 1 } << 62, "No space left on device" },
    };
    // The non-UTF-8 folder is made here, after the case list and before any case runs.
    std::filesystem::create_directories(base + "/\xff\xfe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TmpdirScope scope(c.tmpdir.c_str());
        const std::vector<std::filesystem::path> before = PrivateFoldersIn(c.tmpdir);
        const TemporaryFile file = CreateTemporaryFile("TFR", c.room);
        EXPECT_EQ(file.reason, c.reason);
        if (!c.reason.empty()) {
            EXPECT_TRUE(file.path.empty());
            // On failure, folder still names the base that was tried.
            EXPECT_EQ(file.folder, c.tmpdir);
            EXPECT_EQ(PrivateFoldersIn(c.tmpdir), before) << "no folder is left behind";
            continue;
        }
        const std::string prefix = c.tmpdir + "/camlark-";
        ASSERT_EQ(file.path.compare(0, prefix.size(), prefix), 0) << file.path;
        EXPECT_TRUE(std::regex_match(
            file.path.substr(prefix.size()), std::regex("[A-Za-z0-9]{6}/TFR[0-9A-F]{1,4}\\.tmp")))
            << file.path;
        // folder is the private folder that holds the file, which is why remove_all on it cleans
        // up.
        EXPECT_EQ(file.folder, std::filesystem::path(file.path).parent_path().string());
        struct stat info { };
        ASSERT_EQ(lstat(file.path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_size, 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        std::filesystem::remove_all(file.folder);
    }
}

} // namespace
