/*
 * Checks OpenTakeForWriting, which opens a take file for writing, and CopyMediaFile, which puts a
 * source file's bytes at a target. CopyMediaFile reports percentages to a callback that can cancel
 * by returning false, and returns an HRESULT plus an optional WriteFailure. The open tests plant
 * symlinks, hard links, another user's file, folders and FIFOs at the name and check refusal with
 * the content untouched. The copy tests cover several cases: a shorter source over a longer
 * target, rising progress, sources and targets that cannot be opened, copying onto itself, cancel
 * and full disks removing the partial target, targets that are not regular files (direct or
 * through a link) and links followed to their target. A take in the private temp folder is moved
 * rather than copied.
 */
#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <optional>

#include "platform/system/private_temp_folder.h"
#include "platform/system/take_file.h"
#include "tests/platform/system/scratch.h"
#include "tests/support/temp_folders.h"

namespace {

using camlark::test::FolderListing;
using platform::system::CopyMediaFile;
using platform::system::OpenTakeForWriting;
using platform::system::WriteFailure;
namespace fs = std::filesystem;
using camlark::test::ContentOf;

// The temporary stream truncates any existing file and is closed at the end of the statement, so
// the bytes are on disk when the function returns.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string RandomBytes(size_t size) {
    // Seeding with the size makes the bytes repeatable for a given size; each 32-bit draw is cut
    // down to one char.
    std::mt19937 generator(size);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

class TakeFileOpen : public testing::Test {
protected:
    // The descriptor's file, or -1 with the reason recorded.
    int Open(const std::string& path) {
        // The reason is cleared first so that text left by an earlier call cannot satisfy a later
        // check.
        reason_.clear();
        const int fd = OpenTakeForWriting(path, &reason_);
        // Only descriptors that actually opened are kept, and TearDown closes them.
        if (fd >= 0)
            opened_.push_back(fd);
        return fd;
    }
    void TearDown() override {
        for (int fd : opened_)
            close(fd);
    }

    camlark::test::ScratchFolder scratch_;
    std::string reason_;
    std::vector<int> opened_;
};

TEST_F(TakeFileOpen, CreatesAPrivateFileOrEmptiesItsOwn) {
    const std::string path = scratch_ / "TFR1.tmp";
    const int fd = Open(path);
    ASSERT_GE(fd, 0) << reason_;
    ASSERT_EQ(write(fd, "frames", 6), 6);
    struct stat info { };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The take must be private (0600), close-on-exec and blocking.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);

    // Opening the program's own file again succeeds and empties it, so the six bytes written above
    // are gone.
    ASSERT_GE(Open(path), 0) << reason_;
    EXPECT_EQ(ContentOf(path), "");
}

TEST_F(TakeFileOpen, RefusesAPlantedSymbolicLinkAndLeavesItsTargetAlone) {
    const std::string target = scratch_ / "precious";
    WriteBytes(target, "keep me");
    std::filesystem::create_symlink(target, scratch_ / "TFR1.tmp");
    // A symlink at the name is refused even when it points at an existing file, and its target
    // keeps its content.
    EXPECT_EQ(Open(scratch_ / "TFR1.tmp"), -1);
    EXPECT_FALSE(reason_.empty());
    EXPECT_EQ(ContentOf(target), "keep me");

    // A dangling symlink is refused too, and nothing is created at the place it points to.
    std::filesystem::create_symlink(scratch_ / "nowhere", scratch_ / "TFR2.tmp");
    EXPECT_EQ(Open(scratch_ / "TFR2.tmp"), -1);
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "nowhere"));
}

TEST_F(TakeFileOpen, RefusesAHardLinkAndLeavesTheContent) {
    const std::string original = scratch_ / "original";
    WriteBytes(original, "keep me");
    std::filesystem::create_hard_link(original, scratch_ / "TFR1.tmp");
    EXPECT_EQ(Open(scratch_ / "TFR1.tmp"), -1);
    // The second name gives the file a link count of two, and the reason must mention "link".
    EXPECT_NE(reason_.find("link"), std::string::npos) << reason_;
    EXPECT_EQ(ContentOf(original), "keep me");
}

TEST_F(TakeFileOpen, RefusesAFileOfAnotherOwner) {
    const std::string path = scratch_ / "TFR1.tmp";
    WriteBytes(path, "theirs");
    chmod(path.c_str(), 0666);
    // Handing the file to another uid needs root, so without it the test is skipped.
    if (chown(path.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "handing a file to another user needs root";
    EXPECT_EQ(Open(path), -1);
    EXPECT_NE(reason_.find("owned"), std::string::npos) << reason_;
    EXPECT_EQ(ContentOf(path), "theirs");
}

// Opening a FIFO for writing would wait for a reader, so this must be refused without opening it
// in a waiting way, or the test hangs.
TEST_F(TakeFileOpen, RefusesAFolderAndAFifoWithoutWaiting) {
    std::filesystem::create_directory(scratch_ / "TFR1.tmp");
    EXPECT_EQ(Open(scratch_ / "TFR1.tmp"), -1);
    ASSERT_EQ(mkfifo((scratch_ / "TFR2.tmp").c_str(), 0600), 0);
    EXPECT_EQ(Open(scratch_ / "TFR2.tmp"), -1);
}

class CopyMediaFileTest : public testing::Test {
protected:
    camlark::test::ScratchFolder scratch_;
};

TEST_F(CopyMediaFileTest, CopiesASmallFileOverAnExistingLongerOne) {
    // The 12-byte source goes over 1000 bytes, so the target must be cut to the source's length,
    // and a small copy reports progress only once, at 100.
    WriteBytes(scratch_ / "from", "RIFF....AVI ");
    WriteBytes(scratch_ / "to.avi", std::string(1000, 'z'));
    std::vector<int> reports;
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "to.avi",
                  [&](int percent) { return reports.push_back(percent), true; }),
        S_OK);
    EXPECT_EQ(ContentOf(scratch_ / "to.avi"), "RIFF....AVI ");
    EXPECT_EQ(reports, std::vector<int> { 100 });

    // An empty source still gives one report of 100 and a target of size zero.
    WriteBytes(scratch_ / "empty", "");
    reports.clear();
    EXPECT_EQ(CopyMediaFile(scratch_ / "empty", scratch_ / "to.avi",
                  [&](int percent) { return reports.push_back(percent), true; }),
        S_OK);
    EXPECT_EQ(std::filesystem::file_size(scratch_ / "to.avi"), 0u);
    EXPECT_EQ(reports, std::vector<int> { 100 });
}

TEST_F(CopyMediaFileTest, CopiesTwentyMegabytesWithRisingProgress) {
    // 20 << 20 is 20 MiB, enough for several reports that never fall and end with exactly one 100.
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
    // An empty callback is accepted and the copy goes ahead without reports.
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "again.avi", {}), S_OK);
    EXPECT_EQ(std::filesystem::file_size(scratch_ / "again.avi"), bytes.size());
}

TEST_F(CopyMediaFileTest, FilesThatCannotBeOpenedAreInvalidArguments) {
    WriteBytes(scratch_ / "from", "data");
    WriteBytes(scratch_ / "plain", "not a folder");
    // A missing source gives E_INVALIDARG and must not create the target.
    EXPECT_EQ(CopyMediaFile(scratch_ / "missing", scratch_ / "to.avi", {}), E_INVALIDARG);
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "to.avi"));
    // The three targets that cannot be opened are a path under missing folders, a path through a
    // regular file and an existing folder.
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "no/such/folder.avi", {}), E_INVALIDARG);
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "plain/to.avi", {}), E_INVALIDARG);
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_.path().string(), {}), E_INVALIDARG);
}

TEST_F(CopyMediaFileTest, CopyingAFileOntoItselfLeavesItWhole) {
    WriteBytes(scratch_ / "from", "recording");
    std::filesystem::create_hard_link(scratch_ / "from", scratch_ / "alias.avi");
    // The same path, and a second hard-link name for the same file, are both refused before
    // anything is truncated, so "recording" survives.
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "from", {}), E_INVALIDARG);
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "alias.avi", {}), E_INVALIDARG);
    EXPECT_EQ(ContentOf(scratch_ / "from"), "recording");
}

TEST_F(CopyMediaFileTest, ACancelRemovesThePartialTarget) {
    WriteBytes(scratch_ / "from", RandomBytes(9 << 20));
    int calls = 0;
    // The callback returns true on call 1 (1 < 2) and false on call 2 (2 < 2), so the copy stops
    // at the second report with S_FALSE.
    EXPECT_EQ(
        CopyMediaFile(scratch_ / "from", scratch_ / "to.avi", [&](int) { return ++calls < 2; }),
        S_FALSE);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "to.avi"));
    EXPECT_TRUE(std::filesystem::exists(scratch_ / "from"));
}

TEST_F(CopyMediaFileTest, AFullDiskFailsAndRemovesThePartialTarget) {
    // A 1 MiB tmpfs holds the 300 KiB file but not the 6 MiB one, which must fail with E_FAIL and
    // leave no partial target.
    camlark::test::SmallTmpfs disk(1 << 20);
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

// A thing that is not a regular file, planted at the target; false when this user cannot make it.
struct PlantCase {
    const char* label;
    std::function<bool(const std::string& path)> plant;
    fs::file_type type;
};

// Unlike the socket helper of the replacement test, this one returns false instead of asserting,
// and snprintf always terminates sun_path.
bool PlantSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

TEST_F(CopyMediaFileTest, WhatIsNotARegularFileIsRefusedAtOnceAndLeftInPlace) {
    // Each kind is planted once as the target itself and once behind a symlink named link.avi. A
    // plant that returns false, such as mknod without root, skips that round.
    const PlantCase cases[] = {
        { "folder", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; },
            fs::file_type::directory },
        { "fifo", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; },
            fs::file_type::fifo },
        { "socket", PlantSocket, fs::file_type::socket },
        { "device node",
            [](const std::string& p) {
                return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
            },
            fs::file_type::character },
    };
    WriteBytes(scratch_ / "from", "RIFF....AVI ");
    for (const PlantCase& c : cases) {
        SCOPED_TRACE(c.label);
        for (const bool throughLink : { false, true }) {
            const std::string thing
                = scratch_ / (std::string("thing-") + (throughLink ? "l" : "d"));
            if (!c.plant(thing)) {
                std::printf("skipped: making a %s here needs root\n", c.label);
                continue;
            }
            std::string target = thing;
            if (throughLink) {
                target = scratch_ / "link.avi";
                fs::create_symlink(thing, target);
            }
            const std::vector<std::string> before = FolderListing(scratch_.path());
            WriteFailure failure = WriteFailure::None;
            // A FIFO opened for writing would wait for a reader: the test would hang here.
            EXPECT_EQ(CopyMediaFile(scratch_ / "from", target, {}, &failure), E_INVALIDARG);
            EXPECT_EQ(failure, WriteFailure::NotRegularFile);
            // symlink_status shows the planted thing is still of its kind, not opened over or
            // replaced.
            EXPECT_EQ(fs::symlink_status(thing).type(), c.type);
            EXPECT_EQ(fs::is_symlink(target), throughLink);
            // An unchanged listing means no temporary or partial file was left behind.
            EXPECT_EQ(FolderListing(scratch_.path()), before);
            // Both names are removed so the next kind can be planted at the same names.
            fs::remove_all(thing);
            fs::remove(scratch_ / "link.avi");
        }
    }
}

TEST_F(CopyMediaFileTest, ALinkIsFollowedAndItsTargetReplacedWhole) {
    fs::create_directory(scratch_ / "real");
    WriteBytes(scratch_ / "real/clip.avi", std::string(5000, 'o'));
    chmod((scratch_ / "real/clip.avi").c_str(), 0640);
    fs::create_symlink("real/clip.avi", scratch_ / "clip.avi");
    WriteBytes(scratch_ / "from", "RIFF new take");
    // The link is followed: it stays a link, and its target gets the new bytes, keeps its 0640
    // mode and gains no sibling files.
    EXPECT_EQ(CopyMediaFile(scratch_ / "from", scratch_ / "clip.avi", {}), S_OK);
    EXPECT_TRUE(fs::is_symlink(scratch_ / "clip.avi"));
    EXPECT_EQ(ContentOf(scratch_ / "real/clip.avi"), "RIFF new take");
    EXPECT_EQ(fs::status(scratch_ / "real/clip.avi").permissions(),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FolderListing(scratch_ / "real"), std::vector<std::string> { "clip.avi" });
    EXPECT_EQ(ContentOf(scratch_ / "from"), "RIFF new take"); // copied, not moved
}

TEST_F(CopyMediaFileTest, ATakeThatIsALinkOrHasAnotherNameIsNotRead) {
    WriteBytes(scratch_ / "private", "someone's secret");
    // One take name is a symlink to the private file and the other is a second hard link to it.
    // Both must be refused as sources without any of its bytes reaching clip.avi.
    fs::create_symlink(scratch_ / "private", scratch_ / "TFR1.tmp");
    fs::create_hard_link(scratch_ / "private", scratch_ / "TFR2.tmp");
    for (const char* take : { "TFR1.tmp", "TFR2.tmp" }) {
        SCOPED_TRACE(take);
        WriteFailure failure = WriteFailure::None;
        EXPECT_EQ(
            CopyMediaFile(scratch_ / take, scratch_ / "clip.avi", {}, &failure), E_INVALIDARG);
        EXPECT_NE(failure, WriteFailure::None);
        EXPECT_FALSE(fs::exists(scratch_ / "clip.avi"));
    }
    EXPECT_EQ(ContentOf(scratch_ / "private"), "someone's secret");
}

TEST_F(CopyMediaFileTest, ANameTooLongForTheFileSystemIsToldAsSuch) {
    WriteBytes(scratch_ / "from", "RIFF");
    const std::vector<std::string> before = FolderListing(scratch_.path());
    WriteFailure failure = WriteFailure::None;
    // 252 + 4 = 256 bytes in one name component, one more than 255, so the failure is NameTooLong
    // and nothing is created.
    EXPECT_EQ(
        CopyMediaFile(scratch_ / "from", scratch_ / (std::string(252, 'n') + ".avi"), {}, &failure),
        E_INVALIDARG);
    EXPECT_EQ(failure, WriteFailure::NameTooLong);
    EXPECT_EQ(FolderListing(scratch_.path()), before);
}

TEST_F(CopyMediaFileTest, ATakeOfThePrivateFolderIsMovedWithTheModeOfANewFile) {
    // The process's private folder is made inside the scratch folder.
    camlark::test::TmpdirScope scope(scratch_.path().c_str());
    const std::optional<std::string> folder = platform::system::PrivateTempFolder();
    ASSERT_TRUE(folder);
    // Under umask 027, a new target gets 0666 & ~027 = 0640, while a replaced one keeps its old
    // 0604, whatever mode the take itself had.
    const mode_t oldMask = umask(027);
    const std::string bytes = RandomBytes(3 << 20);
    struct Case {
        const char* label;
        std::optional<mode_t> oldMode; // the file replaced, if any
        mode_t expected;
    } cases[] = { { "new", std::nullopt, 0640 }, { "replaced", 0604, 0604 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string take = *folder + "/TFR1.tmp";
        // The take is made through OpenTakeForWriting so it is the program's own private file, and
        // WriteBytes then fills it.
        ASSERT_GE(OpenTakeForWriting(take, nullptr), 0);
        WriteBytes(take, bytes);
        const std::string target = scratch_ / (std::string(c.label) + ".avi");
        if (c.oldMode) {
            WriteBytes(target, "old");
            chmod(target.c_str(), *c.oldMode);
        }
        EXPECT_EQ(CopyMediaFile(take, target, {}), S_OK);
        // The take is gone after success, so it was moved into place rather than copied.
        EXPECT_FALSE(fs::exists(take));
        EXPECT_TRUE(ContentOf(target) == bytes);
        struct stat info { };
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.expected);
    }
    umask(oldMask);
    // A separate 8 MiB tmpfs puts the 3 MiB take on another file system, where a rename cannot
    // work.
    camlark::test::SmallTmpfs elsewhere(8 << 20);
    if (elsewhere.mounted()) {
        // Across file systems the take is copied, and then removed.
        const std::string take = *folder + "/TFR2.tmp";
        ASSERT_GE(OpenTakeForWriting(take, nullptr), 0);
        WriteBytes(take, bytes);
        EXPECT_EQ(CopyMediaFile(take, elsewhere / "copied.avi", {}), S_OK);
        EXPECT_TRUE(ContentOf(elsewhere / "copied.avi") == bytes);
        EXPECT_FALSE(fs::exists(take));
    }
    // The folder is removed only if it is empty, which it is once both takes have been moved away.
    platform::system::RemovePrivateTempFolderIfEmpty();
}

// A disk that fills up: a small tmpfs (root only), or a file-size limit in a child process, where
// writes past it fail as on a full disk.
struct FullDisk {
    const char* label;
    bool inChild;
};

class CopyOntoAFullDisk : public testing::TestWithParam<FullDisk> {
protected:
    // Runs the copy where the disk is full: the result, and the failure it gave.
    std::pair<HRESULT, WriteFailure> CopyWhereFull(const std::string& from, const std::string& to) {
        if (!GetParam().inChild) {
            WriteFailure failure = WriteFailure::None;
            const HRESULT result = CopyMediaFile(from, to, {}, &failure);
            return { result, failure };
        }
        const pid_t child = fork();
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit { };
            getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit is lowered to 1 MiB; the hard limit read back above is kept,
            // which needs no privilege.
            limit.rlim_cur = 1 << 20;
            setrlimit(RLIMIT_FSIZE, &limit);
            WriteFailure failure = WriteFailure::None;
            const HRESULT result = CopyMediaFile(from, to, {}, &failure);
            _exit((result == E_FAIL ? 0 : 10) + static_cast<int>(failure));
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status))
            return { E_UNEXPECTED, WriteFailure::Other };
        const int code = WEXITSTATUS(status);
        return { code >= 10 ? S_OK : E_FAIL, static_cast<WriteFailure>(code % 10) };
    }
};

TEST_P(CopyOntoAFullDisk, LeavesTheOldFileAndTheLinkedFileAsTheyWere) {
    camlark::test::ScratchFolder scratch;
    std::optional<camlark::test::SmallTmpfs> tmpfs;
    std::string folder = scratch.path().string();
    if (!GetParam().inChild) {
        tmpfs.emplace(1 << 20);
        if (!tmpfs->mounted())
            GTEST_SKIP() << "mounting a small tmpfs needs root";
        // Joining an empty name gives the tmpfs mount folder, so all three files below sit on the
        // small file system.
        folder = (*tmpfs / "");
    }
    const std::string old = RandomBytes(200 << 10);
    WriteBytes(folder + "/old.avi", old);
    WriteBytes(folder + "/linked.avi", old);
    fs::create_symlink("linked.avi", folder + "/link.avi");
    // The 6 MiB take is written in the scratch folder by this process, outside the small tmpfs and
    // before any child is forked, so it is complete before any copy starts.
    WriteBytes(scratch / "take", RandomBytes(6 << 20));
    const std::vector<std::string> before = FolderListing(folder);
    // An existing file, a link to one and a new name must each fail with DiskFull and leave every
    // old file, the link and the folder listing as they were.
    for (const char* target : { "old.avi", "link.avi", "new.avi" }) {
        SCOPED_TRACE(target);
        const auto [result, failure] = CopyWhereFull(scratch / "take", folder + "/" + target);
        EXPECT_EQ(result, E_FAIL);
        EXPECT_EQ(failure, WriteFailure::DiskFull);
        EXPECT_TRUE(ContentOf(folder + "/old.avi") == old);
        EXPECT_TRUE(ContentOf(folder + "/linked.avi") == old);
        EXPECT_TRUE(fs::is_symlink(folder + "/link.avi"));
        EXPECT_EQ(FolderListing(folder), before);
    }
}

// The tmpfs variant skips without root, while the file-size-limit variant runs for any user.
INSTANTIATE_TEST_SUITE_P(Disks, CopyOntoAFullDisk,
    testing::Values(FullDisk { "small_tmpfs", false }, FullDisk { "file_size_limit", true }),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
