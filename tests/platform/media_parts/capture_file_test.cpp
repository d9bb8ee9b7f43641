/*
 * Tests opening a capture file for writing and copying a media file, each inside a scratch folder.
 * The CaptureFileOpen fixture passes every descriptor that OpenCaptureFileForWriting returns to
 * TearDown to close, and keeps the last refusal's reason for the assertions. The opening tests
 * check a new file's mode, its descriptor flags and that reopening empties it. They also check
 * that a symbolic link, a hard link, another user's file, a folder or a FIFO is refused. The copy
 * tests check CopyMediaFile's results: S_OK, S_FALSE on cancel, E_INVALIDARG for files that cannot
 * be used, and E_FAIL on a full disk. They also check its progress reports and that a partial
 * target is removed.
 */
#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/media/gst/capture_file.h"
#include "tests/platform/system/scratch.h"

namespace {

using platform::media::CopyMediaFile;
using platform::media::OpenCaptureFileForWriting;

std::string ContentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Seeded with the size, so the same size gives the same bytes on every run. Each 32-bit output is
// cut to one char.
std::string RandomBytes(size_t size) {
    std::mt19937 generator(size);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

class CaptureFileOpen : public testing::Test {
protected:
    // The descriptor's file, or -1 with the reason recorded.
    int Open(const std::string& path) {
        // Cleared first, so a reason left by an earlier Open cannot satisfy a later check.
        reason_.clear();
        const int fd = OpenCaptureFileForWriting(path, &reason_);
        // Only descriptors that opened are recorded. -1 is never passed to close.
        if (fd >= 0)
            opened_.push_back(fd);
        return fd;
    }
    void TearDown() override {
        for (int fd : opened_)
            close(fd);
    }

    camlark::tests::ScratchFolder scratch_;
    std::string reason_;
    std::vector<int> opened_;
};

TEST_F(CaptureFileOpen, CreatesAPrivateFileOrEmptiesItsOwn) {
    const std::string path = scratch_ / "TFR1.tmp";
    const int fd = Open(path);
    ASSERT_GE(fd, 0) << reason_;
    ASSERT_EQ(write(fd, "frames", 6), 6);
    struct stat info { };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Only the owner's read and write bits may be set.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Close-on-exec must be set, and the descriptor must stay blocking.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);

    // Reopening the program's own file succeeds and truncates the six bytes written above.
    ASSERT_GE(Open(path), 0) << reason_;
    EXPECT_EQ(ContentOf(path), "");
}

TEST_F(CaptureFileOpen, RefusesAPlantedSymbolicLinkAndLeavesItsTargetAlone) {
    const std::string target = scratch_ / "precious";
    WriteBytes(target, "keep me");
    std::filesystem::create_symlink(target, scratch_ / "TFR1.tmp");
    EXPECT_EQ(Open(scratch_ / "TFR1.tmp"), -1);
    EXPECT_FALSE(reason_.empty());
    EXPECT_EQ(ContentOf(target), "keep me");

    // A dangling link is refused too, and its target must not be created by the open.
    std::filesystem::create_symlink(scratch_ / "nowhere", scratch_ / "TFR2.tmp");
    EXPECT_EQ(Open(scratch_ / "TFR2.tmp"), -1);
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "nowhere"));
}

TEST_F(CaptureFileOpen, RefusesAHardLinkAndLeavesTheContent) {
    const std::string original = scratch_ / "original";
    WriteBytes(original, "keep me");
    // The hard link gives the file a second name, and the reason names the link.
    std::filesystem::create_hard_link(original, scratch_ / "TFR1.tmp");
    EXPECT_EQ(Open(scratch_ / "TFR1.tmp"), -1);
    EXPECT_NE(reason_.find("link"), std::string::npos) << reason_;
    EXPECT_EQ(ContentOf(original), "keep me");
}

TEST_F(CaptureFileOpen, RefusesAFileOfAnotherOwner) {
    const std::string path = scratch_ / "TFR1.tmp";
    WriteBytes(path, "theirs");
    // Mode 0666 so the refusal comes from the owner, not from permissions. chown to 65534 fails
    // unless run as root, and then the test is skipped.
    chmod(path.c_str(), 0666);
    if (chown(path.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "handing a file to another user needs root";
    EXPECT_EQ(Open(path), -1);
    EXPECT_NE(reason_.find("owned"), std::string::npos) << reason_;
    EXPECT_EQ(ContentOf(path), "theirs");
}

TEST_F(CaptureFileOpen, RefusesAFolderAndAFifoWithoutWaiting) {
    std::filesystem::create_directory(scratch_ / "TFR1.tmp");
    EXPECT_EQ(Open(scratch_ / "TFR1.tmp"), -1);
    // A FIFO opened for writing blocks until a reader appears, so this line only returns if Open
    // refuses without waiting.
    ASSERT_EQ(mkfifo((scratch_ / "TFR2.tmp").c_str(), 0600), 0);
    EXPECT_EQ(Open(scratch_ / "TFR2.tmp"), -1);
}

class CopyMediaFileTest : public testing::Test {
protected:
    camlark::tests::ScratchFolder scratch_;
};

TEST_F(CopyMediaFileTest, CopiesASmallFileOverAnExistingLongerOne) {
    WriteBytes(scratch_ / "from", "RIFF....AVI ");
    WriteBytes(scratch_ / "to.avi", std::string(1000, 'z'));
    // The callback returns true to go on, using the comma operator after recording the percent.
    std::vector<int> reports;
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "to.avi",
                  [&](int percent) { return reports.push_back(percent), true; }),
        S_OK);
    // The 1000-byte target is cut to the source's 12 bytes, and a single 100 is reported.
    EXPECT_EQ(ContentOf(scratch_ / "to.avi"), "RIFF....AVI ");
    EXPECT_EQ(reports, std::vector<int> { 100 });

    // An empty source still empties the target and reports 100 once.
    WriteBytes(scratch_ / "empty", "");
    reports.clear();
    EXPECT_EQ(CopyMediaFile(scratch_ / "empty", scratch_ / "to.avi",
                  [&](int percent) { return reports.push_back(percent), true; }),
        S_OK);
    EXPECT_EQ(std::filesystem::file_size(scratch_ / "to.avi"), 0u);
    EXPECT_EQ(reports, std::vector<int> { 100 });
}

TEST_F(CopyMediaFileTest, CopiesTwentyMegabytesWithRisingProgress) {
    // 20 << 20 is 20 MiB, large enough for more than two progress reports.
    const std::string bytes = RandomBytes(20 << 20);
    WriteBytes(scratch_ / "from", bytes);
    std::vector<int> reports;
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "to.avi",
                  [&](int percent) { return reports.push_back(percent), true; }),
        S_OK);
    EXPECT_TRUE(ContentOf(scratch_ / "to.avi") == bytes);
    ASSERT_GT(reports.size(), 2u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(std::count(reports.begin(), reports.end(), 100), 1); // the end is told once
    EXPECT_LT(reports.front(), 100);
    EXPECT_EQ(reports.back(), 100);
    // An empty callback is accepted.
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "again.avi", {}), S_OK);
    EXPECT_EQ(std::filesystem::file_size(scratch_ / "again.avi"), bytes.size());
}

TEST_F(CopyMediaFileTest, FilesThatCannotBeOpenedAreInvalidArguments) {
    WriteBytes(scratch_ / "from", "data");
    WriteBytes(scratch_ / "plain", "not a folder");
    // A missing source leaves no target behind. The next three cases are a target whose folder is
    // missing, a target under a plain file, and a target that is the folder itself.
    EXPECT_EQ(CopyMediaFile(scratch_ / "missing", scratch_ / "to.avi", {}), E_INVALIDARG);
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "to.avi"));
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "no/such/folder.avi", {}), E_INVALIDARG);
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "plain/to.avi", {}), E_INVALIDARG);
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_.path().string(), {}), E_INVALIDARG);
}

TEST_F(CopyMediaFileTest, CopyingAFileOntoItselfLeavesItWhole) {
    WriteBytes(scratch_ / "from", "recording");
    std::filesystem::create_hard_link(scratch_ / "from", scratch_ / "alias.avi");
    // Both the same path and a hard-linked alias are refused before anything is written, so the
    // content survives.
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "from", {}), E_INVALIDARG);
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "alias.avi", {}), E_INVALIDARG);
    EXPECT_EQ(ContentOf(scratch_ / "from"), "recording");
}

TEST_F(CopyMediaFileTest, ACancelRemovesThePartialTarget) {
    WriteBytes(scratch_ / "from", RandomBytes(9 << 20));
    int calls = 0;
    // The callback returns true on its first call and false on its second. S_FALSE and a count of
    // exactly 2 show that the copy stops at the first false.
    EXPECT_EQ(
        CopyMediaFile(scratch_ / "from", scratch_ / "to.avi", [&](int) { return ++calls < 2; }),
        S_FALSE);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "to.avi"));
    EXPECT_TRUE(std::filesystem::exists(scratch_ / "from"));
}

TEST_F(CopyMediaFileTest, AFullDiskFailsAndRemovesThePartialTarget) {
    // A 1 MiB tmpfs: 300 KiB fits, while 6 MiB cannot, which gives E_FAIL and removes the partial
    // file.
    camlark::tests::SmallTmpfs disk(1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root; cannot fill a disk here";
    // Across file systems the copy may have to go through a buffer.
    const std::string small = RandomBytes(300 << 10);
    WriteBytes(scratch_ / "small", small);
    EXPECT_EQ(CopyMediaFile(scratch_ / "small", disk / "small.avi", {}), S_OK);
    EXPECT_TRUE(ContentOf(disk / "small.avi") == small);

    WriteBytes(scratch_ / "from", RandomBytes(6 << 20));
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", disk / "to.avi", {}), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(disk / "to.avi"));
}

} // namespace
