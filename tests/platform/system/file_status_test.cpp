/*
 * Checks CFile::GetStatus and _wmkdir against real entries in a fresh scratch folder that each
 * test gets for itself. Paths are built as UTF-8 strings and converted to UTF-16 for the calls,
 * and the full name that comes back is converted to UTF-8 again for comparison. The _wmkdir checks
 * are table driven. SetUp plants a folder named "folder" and a file named "file". Each case then
 * names an entry under the scratch folder and the errno it expects, where 0 means the folder must
 * be created.
 */
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/com/utf8.h"
#include "platform/system/files.h"
#include "tests/platform/system/scratch.h"

namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

// The ScratchFolder member makes a new temporary folder for each test and removes it, with
// everything in it, when the fixture is destroyed.
class FileStatusTest : public testing::Test {
protected:
    camlark::test::ScratchFolder scratch_;
};

TEST_F(FileStatusTest, AFileHasItsSizeTimeAndFullName) {
    const std::string path = scratch_ / "seven.bin";
    std::ofstream(path) << "1234567";
    // utimes takes the access time first and the modification time second, so only 1'234'567'890
    // may appear in m_mtime; two different values would expose a swap.
    const timeval times[2] = { { 1'000'000'000, 0 }, { 1'234'567'890, 0 } };
    ASSERT_EQ(utimes(path.c_str(), times), 0);
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(Utf8ToUtf16(path).c_str(), status));
    // The temporary ofstream on the line above is flushed and closed at the end of its statement,
    // so the seven bytes of "1234567" are on disk before GetStatus runs.
    EXPECT_EQ(status.m_size, 7);
    EXPECT_EQ(status.m_mtime, 1'234'567'890);
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    EXPECT_EQ(Utf16ToUtf8(status.m_szFullName.str()), path);
}

TEST_F(FileStatusTest, AFolderHasTheDirectoryAttribute) {
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(Utf8ToUtf16(scratch_.path().string()).c_str(), status));
    EXPECT_EQ(status.m_attribute & CFile::directory, CFile::directory);
}

TEST_F(FileStatusTest, ARelativePathGetsAnAbsoluteFullName) {
    std::ofstream(scratch_ / "here.txt") << "x";
    // The working directory belongs to the whole process, so it is put back before any ASSERT can
    // leave the test early and leave later tests inside a folder that is about to be removed.
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.path());
    CFileStatus status;
    const BOOL found = CFile::GetStatus(u"./here.txt", status);
    std::filesystem::current_path(old);
    ASSERT_TRUE(found);
    // The "./" must be resolved, not kept: the expected full name is exactly the scratch path
    // joined with "here.txt".
    EXPECT_EQ(Utf16ToUtf8(status.m_szFullName.str()), scratch_ / "here.txt");
}

TEST_F(FileStatusTest, AMissingPathHasNoStatus) {
    CFileStatus status;
    // The sentinel 42 shows that the failed lookups below leave the output object untouched.
    status.m_size = 42;
    EXPECT_FALSE(CFile::GetStatus(Utf8ToUtf16(scratch_ / "missing").c_str(), status));
    EXPECT_FALSE(CFile::GetStatus(u"", status));
    EXPECT_EQ(status.m_size, 42);
}

struct MakeDirectoryCase {
    const char* label;
    const char* name; // under the scratch folder
    int expectedErrno; // 0: created
};

class MakeDirectoryTest : public testing::TestWithParam<MakeDirectoryCase> {
protected:
    void SetUp() override {
        std::filesystem::create_directory(scratch_ / "folder");
        std::ofstream(scratch_ / "file") << "x";
    }
    camlark::test::ScratchFolder scratch_;
};

TEST_P(MakeDirectoryTest, CreatesOneLevelOrSaysWhyNot) {
    const MakeDirectoryCase& c = GetParam();
    const std::string path = scratch_ / c.name;
    // errno is cleared so that a value left by an earlier call cannot match the expected one.
    errno = 0;
    const int result = _wmkdir(Utf8ToUtf16(path).c_str());
    if (c.expectedErrno == 0) {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(std::filesystem::is_directory(path));
    } else {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(errno, c.expectedErrno);
    }
}

// Each label becomes the test name suffix, so labels must be unique identifiers. "missing_parent"
// expects ENOENT because only the last level is created.
INSTANTIATE_TEST_SUITE_P(Cases, MakeDirectoryTest,
    testing::Values(MakeDirectoryCase { "new", "snapshots", 0 },
        MakeDirectoryCase { "existing_folder", "folder", EEXIST },
        MakeDirectoryCase { "existing_file", "file", EEXIST },
        MakeDirectoryCase { "missing_parent", "missing/snapshots", ENOENT }),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
