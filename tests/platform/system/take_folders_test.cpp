// Finding the take folders of Camlarks that have ended: only this user's own private folders
// holding a take, and only once no live process holds their lock.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/private_temp_folder.h"
#include "platform/system/take_folders.h"
#include "tests/platform/system/scratch.h"
#include "tests/support/forked_child.h"
#include "tests/support/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using camlark::test::FolderListing;
using camlark::test::ForkedChild;
using camlark::test::ScratchFolder;
using camlark::test::TmpdirScope;
using platform::system::EndedTakeFolder;
using platform::system::FindEndedTakeFolders;
using platform::system::OverrideTakeFolderBases;

// The stream is a temporary, so the file is written and closed before the call returns; a failure
// to open it is not reported.
void WriteFile(const fs::path& file, const std::string& content) {
    std::ofstream(file) << content;
}

// A take folder as a Camlark that has ended leaves it: mode 0700, a take in it, no lock held.
fs::path EndedFolder(
    const fs::path& base, const std::string& name, const std::string& take = "TFR1A.tmp") {
    const fs::path folder = base / name;
    fs::create_directory(folder);
    // The mode is set after creation because the umask can clear bits of the mode create_directory
    // uses; 0700 is the private mode the finder accepts.
    chmod(folder.c_str(), 0700);
    // An empty take name leaves the folder with nothing in it, as with camlark-empty0 below.
    if (!take.empty())
        WriteFile(folder / take, "frames");
    return folder;
}

// Reduces the results to their paths, in the finder's order, so one ASSERT_EQ can compare the
// whole result.
std::vector<std::string> PathsOf(const std::vector<EndedTakeFolder>& found) {
    std::vector<std::string> paths;
    for (const EndedTakeFolder& folder : found)
        paths.push_back(folder.path());
    return paths;
}

// A child process that makes its take folder in `base` the way Camlark does, puts a take in it
// and then waits to be killed; its folder's path comes back through a pipe.
class LiveCamlark {
public:
    // If pipe fails, no child starts and folder() stays empty, which the test's first assertion
    // catches.
    explicit LiveCamlark(const std::string& base) {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        child_.emplace([&] {
            close(ends[0]);
            // $TMPDIR is pointed at base before PrivateTempFolder runs, so the child's folder
            // lands in the base the finder searches.
            setenv("TMPDIR", base.c_str(), 1);
            const std::string folder = platform::system::PrivateTempFolder().value_or("");
            WriteFile(folder + "/TFR7.tmp", "live frames");
            // The parent strips one trailing character, so a read of one byte or none leaves
            // folder_ empty.
            const std::string line = folder + "\n";
            if (write(ends[1], line.data(), line.size()) < 0)
                return 1;
            // pause keeps the child alive, and so keeps its folder live, until the child is ended.
            pause();
            return 0;
        });
        // The parent closes its write end so that read sees end of file, rather than blocking, if
        // the child exits without writing.
        close(ends[1]);
        char buffer[4096];
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        close(ends[0]);
        if (got > 1)
            folder_ = std::string(buffer, size_t(got) - 1);
    }

    void Kill() { child_.reset(); }
    const std::string& folder() const { return folder_; }

private:
    // Optional, so a failed pipe leaves no child and Kill can end the child before the object is
    // destroyed.
    std::optional<ForkedChild> child_;
    std::string folder_;
};

class TakeFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test searches only its own scratch folder, so folders left by real runs or other
        // tests never appear in the results.
        OverrideTakeFolderBases(std::vector<std::string> { base_.path().string() });
    }
    // std::nullopt clears the override so that later tests use the default bases.
    void TearDown() override { OverrideTakeFolderBases(std::nullopt); }

    ScratchFolder base_;
};

TEST_F(TakeFoldersTest, FindsOnlyThisUsersPrivateFoldersThatHoldATake) {
    const fs::path ended = EndedFolder(base_.path(), "camlark-Ab12Cd");
    WriteFile(ended / "TFR1B.tmp", "more frames");
    WriteFile(ended / "notes.txt", "not a take");
    // Each folder from here on differs from ended in one way that rules it out: no take, no TFR
    // file, mode 0755, the sticky bit, another prefix, a seven-character suffix, a symlinked
    // folder, a take that is a symlink, or a take with a second hard link.
    EndedFolder(base_.path(), "camlark-empty0", "");
    EndedFolder(base_.path(), "camlark-other1", "picture.bmp");
    const fs::path open = EndedFolder(base_.path(), "camlark-open00");
    chmod(open.c_str(), 0755);
    const fs::path sticky = EndedFolder(base_.path(), "camlark-stick0");
    chmod(sticky.c_str(), 01700);
    EndedFolder(base_.path(), "elsewhere-Ab12Cd");
    EndedFolder(base_.path(), "camlark-toolong");
    fs::create_directory_symlink(ended, base_.path() / "camlark-link00");
    const fs::path linkedTake = EndedFolder(base_.path(), "camlark-slink0", "");
    fs::create_symlink(ended / "TFR1A.tmp", linkedTake / "TFR2.tmp");
    const fs::path twoNames = EndedFolder(base_.path(), "camlark-hlink0", "");
    WriteFile(base_.path() / "outside.tmp", "frames with a second name");
    fs::create_hard_link(base_.path() / "outside.tmp", twoNames / "TFR3.tmp");
    // The listing is taken before the search to show that a rejected folder is left as it was.
    const std::vector<std::string> openBefore = FolderListing(open);

    std::vector<EndedTakeFolder> found = FindEndedTakeFolders();
    ASSERT_EQ(PathsOf(found), std::vector<std::string> { ended.string() });
    // notes.txt is in the folder but not in takes(), which lists only the TFR files.
    EXPECT_EQ(found[0].takes(),
        (std::vector<std::string> {
            (ended / "TFR1A.tmp").string(), (ended / "TFR1B.tmp").string() }));
    EXPECT_EQ(FolderListing(open), openBefore);
    // The symlinked folder itself is left in place.
    EXPECT_TRUE(fs::is_symlink(base_.path() / "camlark-link00"));
}

TEST_F(TakeFoldersTest, SkipsAnotherUsersFolder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const fs::path theirs = EndedFolder(base_.path(), "camlark-their0");
    // Both the folder and its take go to uid and gid 65534, so nothing in it belongs to this user.
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((theirs / "TFR1A.tmp").c_str(), 65534, 65534), 0);
    EXPECT_TRUE(FindEndedTakeFolders().empty());
    EXPECT_EQ(FolderListing(theirs), std::vector<std::string> { "TFR1A.tmp" });
}

TEST_F(TakeFoldersTest, ALiveCamlarksFolderIsFoundOnlyOnceItHasDied) {
    LiveCamlark live(base_.path().string());
    ASSERT_FALSE(live.folder().empty());
    ASSERT_EQ(fs::path(live.folder()).parent_path(), base_.path());
    // While the child lives, its folder is not reported and its take is left untouched.
    EXPECT_TRUE(FindEndedTakeFolders().empty());
    EXPECT_EQ(FolderListing(live.folder()), std::vector<std::string> { "TFR7.tmp" });

    live.Kill();
    std::vector<EndedTakeFolder> found = FindEndedTakeFolders();
    ASSERT_EQ(PathsOf(found), std::vector<std::string> { live.folder() });
    // Held by this finder, it is not found again by another start until it is let go.
    const pid_t other = fork();
    if (other == 0)
        _exit(FindEndedTakeFolders().empty() ? 0 : 1);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another start took it too";
    found[0].Release();
    // After Release the folder is found again, because its take is still there.
    EXPECT_EQ(PathsOf(FindEndedTakeFolders()), std::vector<std::string> { live.folder() });
}

TEST_F(TakeFoldersTest, ThisProcesssOwnFolderIsLive) {
    TmpdirScope tmpdir(base_.path().c_str());
    // This process's own folder must count as live even though it holds a take.
    const std::optional<std::string> own = platform::system::PrivateTempFolder();
    ASSERT_TRUE(own);
    WriteFile(*own + "/TFR9.tmp", "this run's frames");
    EXPECT_TRUE(FindEndedTakeFolders().empty());
    fs::remove(*own + "/TFR9.tmp");
    // Once its take is removed, the folder is empty and can be removed.
    platform::system::RemovePrivateTempFolderIfEmpty();
    EXPECT_FALSE(fs::exists(*own));
}

TEST_F(TakeFoldersTest, RemovingATakeRemovesItsRepairAndThenTheEmptyFolder) {
    const fs::path ended = EndedFolder(base_.path(), "camlark-Rm0001");
    WriteFile(ended / "TFR2.tmp", "second take");
    // A repair file is written for TFR1A so that removing that take can be seen removing its
    // repair as well.
    WriteFile(platform::system::RepairFileOf((ended / "TFR1A.tmp").string()), "half a repair");
    std::vector<EndedTakeFolder> found = FindEndedTakeFolders();
    ASSERT_EQ(found.size(), 1u);

    // A path outside the folder is refused.
    EXPECT_FALSE(found[0].RemoveTake((base_.path() / "elsewhere.tmp").string()));
    EXPECT_TRUE(found[0].RemoveTake((ended / "TFR1A.tmp").string()));
    EXPECT_EQ(FolderListing(ended), std::vector<std::string> { "TFR2.tmp" });
    EXPECT_TRUE(found[0].RemoveTake((ended / "TFR2.tmp").string()));
    // Removing the last take also removes the folder, now empty.
    EXPECT_FALSE(fs::exists(ended));
}

} // namespace
