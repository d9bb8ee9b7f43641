/*
 * Drives ReplacementFile through Open, Write and Commit and checks which WriteFailure comes back
 * from the first step that fails. The parameterised cases plant something at the target name:
 * nothing, a file, a link, a FIFO, a socket, a folder or a device node. They then check the
 * result, the exact set of names left in the scratch folder (which catches any leftover temporary
 * file) and the state of the planted thing. Further tests fill the disk, through a file-size limit
 * in a forked child or a small tmpfs. Others remount read-only, destroy an uncommitted file, put a
 * FIFO at the target before Commit, and check the mode of a new file under a umask.
 */
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/replacement_file.h"
#include "tests/platform/system/scratch.h"
#include "tests/support/temp_folders.h"

namespace {

using platform::system::ReplacementFile;
using platform::system::WriteFailure;
namespace fs = std::filesystem;
using camlark::test::ContentOf;

// Every name in `folder`, hidden ones included.
std::set<std::string> NamesIn(const fs::path& folder) {
    // directory_iterator never yields "." or "..", but it does list names that start with a dot,
    // so a hidden temporary file still shows up in the set.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// chmod runs after the write so the file gets exactly `mode`, whatever the umask reduced it to at
// creation.
void PlantFile(const std::string& path, const std::string& content, mode_t mode = 0644) {
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), mode);
}

void PlantSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // At most sizeof sun_path - 1 bytes are copied, so the last byte of the zero-initialised
    // address stays a terminator.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    // Binding an AF_UNIX socket to a path creates a socket entry there, and the entry stays after
    // the descriptor is closed.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

mode_t KindOf(const std::string& path) {
    struct stat info { };
    // lstat does not follow links, so a symlink reports S_IFLNK rather than its target's type;
    // masking with S_IFMT keeps only the type bits, and a missing path gives 0.
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Opens `target`, writes `content` and commits; the failure of the first step that failed.
WriteFailure Replace(const std::string& target, const std::string& content) {
    // Every early return runs the ReplacementFile destructor, which the lifetime tests below rely
    // on to remove an uncommitted temporary file.
    ReplacementFile file;
    if (!file.Open(target))
        return file.failure();
    if (!file.Write(content.data(), content.size()))
        return file.failure();
    return file.Commit() ? WriteFailure::None : file.failure();
}

// What is planted at the target's name before the replacement, and what must hold afterwards.
struct PlantedCase {
    const char* label;
    // Cases that need root are skipped rather than failed when the test does not run as root.
    bool needsRoot;
    std::function<void(const camlark::test::ScratchFolder&)> plant;
    const char* target; // relative to the scratch folder
    WriteFailure failure;
    // The exact set of names expected in the scratch folder afterwards; an extra name means
    // something was left behind.
    std::set<std::string> namesAfter;
    std::function<void(const camlark::test::ScratchFolder&)> check;
};

// gtest finds this PrintTo by argument-dependent lookup and prints only the label, since the
// std::function members have no readable form.
void PrintTo(const PlantedCase& c, std::ostream* out) {
    *out << c.label;
}

class ReplacementFileTest : public testing::TestWithParam<PlantedCase> {
protected:
    camlark::test::ScratchFolder scratch_;
};

TEST_P(ReplacementFileTest, LeavesOnlyWhatTheCaseAllows) {
    const PlantedCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0)
        GTEST_SKIP() << "planting a device node needs root";
    // The plant runs inside the test body, so an ASSERT inside a plant lambda ends only that
    // lambda, and the test goes on to Replace.
    c.plant(scratch_);
    EXPECT_EQ(Replace(scratch_ / c.target, "new content"), c.failure);
    EXPECT_EQ(NamesIn(scratch_.path()), c.namesAfter);
    c.check(scratch_);
}

// Used both as a plant that plants nothing and as a check that checks nothing.
const auto kNothing = [](const camlark::test::ScratchFolder&) {};

// In the link cases, the link itself must survive and the file it points at gets the content. A
// dangling link makes its target at the pointed-to place. The FIFO, socket, folder and device
// cases must all fail with NotRegularFile and leave the thing in place. An over-long name gives
// NameTooLong, a missing parent folder gives Other, and "shot/" with a trailing slash is not a
// regular file; none of these three may leave a name behind.
INSTANTIATE_TEST_SUITE_P(Targets, ReplacementFileTest,
    testing::Values(
        PlantedCase { "new_file", false, kNothing, "shot.bmp", WriteFailure::None, { "shot.bmp" },
            [](const auto& s) { EXPECT_EQ(ContentOf(s / "shot.bmp"), "new content"); } },
        PlantedCase { "existing_file_keeps_its_mode", false,
            [](const auto& s) { PlantFile(s / "old.bmp", "old content", 0600); }, "old.bmp",
            WriteFailure::None, { "old.bmp" },
            [](const auto& s) {
                EXPECT_EQ(ContentOf(s / "old.bmp"), "new content");
                struct stat info { };
                ASSERT_EQ(stat((s / "old.bmp").c_str(), &info), 0);
                // The replaced file keeps the 0600 of the file it replaced instead of getting the
                // mode of a newly created one.
                EXPECT_EQ(info.st_mode & 0777, 0600u);
            } },
        PlantedCase { "link_to_file_replaces_the_target", false,
            [](const auto& s) {
                PlantFile(s / "real.bmp", "old content");
                // A relative link target is resolved against the link's own folder, so "real.bmp"
                // means the file beside it.
                ASSERT_EQ(symlink("real.bmp", (s / "link.bmp").c_str()), 0);
            },
            "link.bmp", WriteFailure::None, { "link.bmp", "real.bmp" },
            [](const auto& s) {
                // The link is still a link afterwards: the replacement went to its target, not
                // over the link.
                EXPECT_EQ(KindOf(s / "link.bmp"), static_cast<mode_t>(S_IFLNK));
                EXPECT_EQ(ContentOf(s / "real.bmp"), "new content");
            } },
        PlantedCase { "dangling_link_creates_its_target", false,
            [](const auto& s) {
                fs::create_directory(s / "sub");
                // The link points into an existing folder at a file that does not exist yet.
                ASSERT_EQ(symlink("sub/made.bmp", (s / "link.bmp").c_str()), 0);
            },
            "link.bmp", WriteFailure::None, { "link.bmp", "sub" },
            [](const auto& s) {
                // The new file appears inside "sub" under the link's target name, and reading
                // through the link gives the new content.
                EXPECT_EQ(NamesIn(s / "sub"), std::set<std::string> { "made.bmp" });
                EXPECT_EQ(ContentOf(s / "link.bmp"), "new content");
            } },
        PlantedCase { "fifo_is_refused_without_blocking", false,
            [](const auto& s) { ASSERT_EQ(mkfifo((s / "pipe.bmp").c_str(), 0644), 0); }, "pipe.bmp",
            WriteFailure::NotRegularFile, { "pipe.bmp" },
            [](const auto& s) {
                EXPECT_EQ(KindOf(s / "pipe.bmp"), static_cast<mode_t>(S_IFIFO));
            } },
        PlantedCase { "link_to_fifo_is_refused", false,
            [](const auto& s) {
                ASSERT_EQ(mkfifo((s / "pipe").c_str(), 0644), 0);
                ASSERT_EQ(symlink("pipe", (s / "link.bmp").c_str()), 0);
            },
            "link.bmp", WriteFailure::NotRegularFile, { "link.bmp", "pipe" },
            [](const auto& s) { EXPECT_EQ(KindOf(s / "pipe"), static_cast<mode_t>(S_IFIFO)); } },
        PlantedCase { "socket_is_refused", false,
            [](const auto& s) { PlantSocket(s / "sock.bmp"); }, "sock.bmp",
            WriteFailure::NotRegularFile, { "sock.bmp" },
            [](const auto& s) {
                EXPECT_EQ(KindOf(s / "sock.bmp"), static_cast<mode_t>(S_IFSOCK));
            } },
        PlantedCase { "folder_is_refused", false,
            [](const auto& s) { fs::create_directory(s / "dir.bmp"); }, "dir.bmp",
            WriteFailure::NotRegularFile, { "dir.bmp" },
            [](const auto& s) { EXPECT_TRUE(fs::is_empty(s / "dir.bmp")); } },
        PlantedCase { "device_node_is_refused", true,
            [](const auto& s) {
                // mknod of a character device needs root, hence needsRoot for this case.
                ASSERT_EQ(mknod((s / "x.bmp").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
            },
            "x.bmp", WriteFailure::NotRegularFile, { "x.bmp" },
            [](const auto& s) { EXPECT_EQ(KindOf(s / "x.bmp"), static_cast<mode_t>(S_IFCHR)); } },
        PlantedCase { "name_longer_than_255_bytes", false, kNothing,
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
            "aaaa.bmp",
            WriteFailure::NameTooLong, {}, kNothing },
        PlantedCase { "missing_folder", false, kNothing, "absent/shot.bmp", WriteFailure::Other, {},
            kNothing },
        PlantedCase { "trailing_slash_names_no_file", false, kNothing, "shot/",
            WriteFailure::NotRegularFile, {}, kNothing }),
    [](const auto& info) { return std::string(info.param.label); });

// Runs `body` in a child whose files may grow to `limitBytes` at most, with the signal for a file
// grown too large ignored so that the write fails with EFBIG as on a full disk; the child's exit
// code, or -1 when it did not exit.
int InChildWithFileLimit(rlim_t limitBytes, const std::function<int()>& body) {
    // The fork confines the lowered limit and the ignored SIGXFSZ to the child. Without ignoring
    // the signal, a write past the limit would kill the child instead of failing with EFBIG. _exit
    // skips the parent's exit handlers and static destructors in the child, and the exit status
    // keeps only the low 8 bits of body's result.
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit { limitBytes, limitBytes };
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(body());
    }
    int status = 0;
    // A child killed by a signal makes WIFEXITED false, which is reported as -1 so that it never
    // equals a WriteFailure value.
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ReplacementFileDiskFull, AFailedWriteLeavesTheOldFileAndNothingElse) {
    camlark::test::ScratchFolder scratch;
    PlantFile(scratch / "old.bmp", "old content");
    const int failure = InChildWithFileLimit(
        16, [&] { return static_cast<int>(Replace(scratch / "old.bmp", std::string(4096, 'x'))); });
    // The child's exit code carries the WriteFailure, so EFBIG must come out as DiskFull.
    EXPECT_EQ(failure, static_cast<int>(WriteFailure::DiskFull));
    EXPECT_EQ(ContentOf(scratch / "old.bmp"), "old content");
    EXPECT_EQ(NamesIn(scratch.path()), std::set<std::string> { "old.bmp" });
}

TEST(ReplacementFileDiskFull, ASmallFileSystemThatFillsUpLeavesTheOldFile) {
    // A 64 KiB tmpfs cannot hold the 1 MiB write below, so the write fails with ENOSPC instead of
    // the EFBIG of a file-size limit.
    camlark::test::SmallTmpfs disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    PlantFile(disk / "old.bmp", "old content");
    EXPECT_EQ(Replace(disk / "old.bmp", std::string(1024 * 1024, 'x')), WriteFailure::DiskFull);
    EXPECT_EQ(ContentOf(disk / "old.bmp"), "old content");
    // The parent of disk / "old.bmp" is the mount folder itself, so this lists what is on the
    // small file system.
    EXPECT_EQ(
        NamesIn(fs::path(disk / "old.bmp").parent_path()), std::set<std::string> { "old.bmp" });
}

TEST(ReplacementFileReadOnly, AReadOnlyFileSystemIsNotAllowedAndKeepsTheOldFile) {
    camlark::test::SmallTmpfs disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    PlantFile(disk / "old.bmp", "old content");
    const std::string folder = fs::path(disk / "old.bmp").parent_path().string();
    // The remount happens after planting, so old.bmp exists but no new file can be made beside it;
    // SmallTmpfs still unmounts it on destruction.
    ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    EXPECT_EQ(Replace(disk / "old.bmp", "new content"), WriteFailure::NotAllowed);
    EXPECT_EQ(ContentOf(disk / "old.bmp"), "old content");
    EXPECT_EQ(NamesIn(folder), std::set<std::string> { "old.bmp" });
}

TEST(ReplacementFileLifetime, AFileNotCommittedIsRemovedAndTheTargetKept) {
    camlark::test::ScratchFolder scratch;
    PlantFile(scratch / "old.bmp", "old content");
    {
        ReplacementFile file;
        ASSERT_TRUE(file.Open(scratch / "old.bmp"));
        ASSERT_TRUE(file.Write("new", 3));
        // While open and uncommitted, there are two names: the untouched target and the temporary
        // file written beside it.
        EXPECT_EQ(NamesIn(scratch.path()).size(), 2u);
    }
    // Leaving the block destroys the file without Commit, which must remove the temporary file and
    // keep the old content.
    EXPECT_EQ(ContentOf(scratch / "old.bmp"), "old content");
    EXPECT_EQ(NamesIn(scratch.path()), std::set<std::string> { "old.bmp" });
}

TEST(ReplacementFileLifetime, SomethingPutAtTheTargetBeforeCommitIsNotDeleted) {
    camlark::test::ScratchFolder scratch;
    ReplacementFile file;
    ASSERT_TRUE(file.Open(scratch / "shot.bmp"));
    ASSERT_TRUE(file.Write("new", 3));
    // The FIFO takes the target name after Open. Commit must refuse to put the new file over it,
    // leave the FIFO in place and still remove its own temporary file.
    ASSERT_EQ(mkfifo((scratch / "shot.bmp").c_str(), 0644), 0);
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.failure(), WriteFailure::NotRegularFile);
    EXPECT_EQ(KindOf(scratch / "shot.bmp"), static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(NamesIn(scratch.path()), std::set<std::string> { "shot.bmp" });
}

TEST(ReplacementFileModes, ANewFileGetsReadWriteModeLessTheUmask) {
    camlark::test::ScratchFolder scratch;
    // Under umask 027, the default create mode 0666 becomes 0666 & ~027 = 0640. The old mask is
    // put back before any ASSERT can end the test.
    const mode_t old = umask(027);
    const WriteFailure failure = Replace(scratch / "f", "x");
    umask(old);
    ASSERT_EQ(failure, WriteFailure::None);
    struct stat info { };
    ASSERT_EQ(stat((scratch / "f").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

} // namespace
