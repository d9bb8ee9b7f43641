/*
 * Drives a Windows-style file API that runs on POSIX files: create with a disposition, write,
 * close, delete, and read the last error and its text. Each test works in a scratch folder of its
 * own. Contents and mode bits are checked through the standard library and stat, not through the
 * API under test.
 */
#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <vector>

#include "platform/com/utf8.h"
#include "platform/system/files.h"
#include "tests/platform/system/scratch.h"

namespace {

using platform::Utf8ToUtf16;

// Reads the whole file as bytes, and yields an empty string if it cannot be opened.
std::string ContentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

struct DispositionCase {
    const char* label;
    DWORD disposition;
    bool existsBefore;
    bool opens;
    const char* contentAfterWrite; // nullptr: the file does not exist afterwards
};

class CreateFileTest : public testing::TestWithParam<DispositionCase> {
protected:
    // gtest builds a new fixture for each case, so every case gets a fresh folder and "file.bin"
    // never carries over.
    camlark::test::ScratchFolder scratch_;
};

TEST_P(CreateFileTest, FollowsTheDisposition) {
    const DispositionCase& c = GetParam();
    const std::string path = scratch_ / "file.bin";
    // The old text lets each case tell apart truncation, replacement, and writing over the start
    // of the file.
    if (c.existsBefore)
        std::ofstream(path) << "old content";
    const HANDLE file = CreateFile(Utf8ToUtf16(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
        nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    if (c.opens) {
        EXPECT_NE(file, nullptr);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
        EXPECT_EQ(written, 3u);
        EXPECT_TRUE(CloseHandle(file));
    }
    if (c.contentAfterWrite) {
        EXPECT_EQ(ContentOf(path), c.contentAfterWrite);
    } else {
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// OPEN_EXISTING does not truncate, so "new" overwrites the first three bytes of "old content",
// giving "new content". CREATE_ALWAYS truncates, giving just "new". CREATE_NEW on an existing file
// fails and leaves it untouched. Disposition 99 fails and creates nothing.
INSTANTIATE_TEST_SUITE_P(Dispositions, CreateFileTest,
    testing::Values(DispositionCase { "always_new", CREATE_ALWAYS, false, true, "new" },
        DispositionCase { "always_existing_is_replaced", CREATE_ALWAYS, true, true, "new" },
        DispositionCase { "new_missing", CREATE_NEW, false, true, "new" },
        DispositionCase { "new_existing_fails", CREATE_NEW, true, false, "old content" },
        DispositionCase { "open_missing_fails", OPEN_EXISTING, false, false, nullptr },
        DispositionCase { "open_existing_writes_over", OPEN_EXISTING, true, true, "new content" },
        DispositionCase { "unknown_disposition", 99, false, false, nullptr }),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CreateFileModes, ANewFileGetsReadWriteModeLessTheUmask) {
    camlark::test::ScratchFolder scratch;
    // 0666 with umask 027 removes group write and all other bits, giving 0640. The old umask is
    // put back right after the call so other tests are unaffected.
    const mode_t old = umask(027);
    const HANDLE file = CreateFile(Utf8ToUtf16(scratch / "f").c_str(), GENERIC_WRITE, 0, nullptr,
        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    umask(old);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    struct stat info { };
    ASSERT_EQ(stat((scratch / "f").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(CreateFileModes, AReadOnlyHandleRefusesWrites) {
    camlark::test::ScratchFolder scratch;
    std::ofstream(scratch / "f") << "abc";
    const HANDLE file = CreateFile(Utf8ToUtf16(scratch / "f").c_str(), GENERIC_READ, 0, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starting at 7 shows that a refused write resets the count to 0.
    DWORD written = 7;
    EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(CloseHandle(file));
    // A second close of the same handle must fail, as must a close of INVALID_HANDLE_VALUE.
    EXPECT_FALSE(CloseHandle(file)); // already closed
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_EQ(ContentOf(scratch / "f"), "abc");
}

TEST(WriteFileToFullDisk, ReportsFailureAndLeavesTheOldFileAsItWas) {
    // A 64 KiB filesystem cannot take the 1 MiB write below.
    camlark::test::SmallTmpfs disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root; cannot fill a disk here";
    std::ofstream(disk / "big") << "old content";
    // CREATE_ALWAYS on an existing file, yet the checks below expect the old content and only one
    // entry in the folder once the write fails. So the new data must not land in place, and
    // nothing partial may be left behind.
    const HANDLE file = CreateFile(Utf8ToUtf16(disk / "big").c_str(), GENERIC_WRITE, 0, nullptr,
        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::vector<char> data(1 << 20, 'x');
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr));
    EXPECT_LT(written, data.size());
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    // Close also fails and keeps ERROR_DISK_FULL as the last error.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(ContentOf(disk / "big"), "old content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(
                                std::filesystem::path(disk / "big").parent_path()),
                  std::filesystem::directory_iterator()),
        1);
}

TEST(CreateFileRefusals, SayWhyForGetLastError) {
    camlark::test::ScratchFolder scratch;
    ASSERT_EQ(mkfifo((scratch / "pipe").c_str(), 0644), 0);
    // A FIFO and a directory both count as the wrong file type. A 256-character name exceeds the
    // filename length limit. A missing parent folder reports the raw errno combined with
    // ERROR_LINUX_FLAG.
    struct Case {
        std::string path;
        DWORD error;
    } cases[] = {
        { scratch / "pipe", ERROR_BAD_FILE_TYPE },
        { scratch.path().string(), ERROR_BAD_FILE_TYPE },
        { scratch / std::string(256, 'n'), ERROR_FILENAME_EXCED_RANGE },
        { scratch / "missing/file", ERROR_LINUX_FLAG | ENOENT },
    };
    for (const Case& c : cases) {
        const HANDLE file = CreateFile(Utf8ToUtf16(c.path).c_str(), GENERIC_WRITE, 0, nullptr,
            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(file, INVALID_HANDLE_VALUE) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    // Known codes and flagged errno values get text ending in a full stop, while ERROR_GEN_FAILURE
    // gets empty text.
    EXPECT_EQ(FileErrorText(ERROR_DISK_FULL), CString(u"The disk is full."));
    EXPECT_EQ(FileErrorText(ERROR_LINUX_FLAG | ENOENT), CString(u"No such file or directory."));
    EXPECT_TRUE(FileErrorText(ERROR_GEN_FAILURE).IsEmpty());
}

TEST(DeleteFileTest, RemovesAFileAndFailsForAMissingOne) {
    camlark::test::ScratchFolder scratch;
    std::ofstream(scratch / "f") << "abc";
    const std::u16string path = Utf8ToUtf16(scratch / "f");
    EXPECT_TRUE(DeleteFile(path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(scratch / "f"));
    // Deleting the same path again fails, since the file is gone.
    EXPECT_FALSE(DeleteFile(path.c_str()));
}

} // namespace
