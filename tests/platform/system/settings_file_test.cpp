// Setting a damaged settings file aside never overwrites what an earlier one left, and the lock on
// the settings folder keeps a second program out while one holds it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

#include "platform/system/clock_override.h"
#include "platform/system/settings_file.h"
#include "tests/platform/system/scratch.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

// A path that cannot be opened leaves the stream failed and gives an empty string.
std::string TextOf(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class SettingsFileAsideTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp failing leaves the path empty, and every later path would then be relative, so
        // the test stops here.
        ASSERT_FALSE(scratch_.path().empty());
        const char* zone = std::getenv("TZ");
        // TZ is saved, forced to UTC and re-read with tzset, so the time stamp in a set-aside name
        // does not depend on the host's zone; TearDown restores or unsets it.
        oldZone_ = zone ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
        // 2026-12-17 23:50:12 UTC
        platform::system::SetClockOverride(1797551412);
        std::ofstream(file_) << "damaged\n";
    }
    void TearDown() override {
        // Clearing the override gives later tests the real clock again.
        platform::system::SetClockOverride(std::nullopt);
        if (oldZone_)
            setenv("TZ", oldZone_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Takes the names .damaged, .damaged-2 ... .damaged-`last` with files of their own.
    void Take(int last) const {
        // Number 1 maps to the plain ".damaged" name and every later number to "-N", matching the
        // order in which SetSettingsFileAside tries names.
        for (int number = 1; number <= last; ++number) {
            std::ofstream(file_ + ".damaged" + (number == 1 ? "" : "-" + std::to_string(number)))
                << "earlier " << number << "\n";
        }
    }

    ScratchFolder scratch_;
    // file_ is initialised after scratch_ because members are initialised in declaration order, so
    // the scratch path already exists here.
    const std::string file_ = scratch_ / "cameras.conf";
    std::optional<std::string> oldZone_;
};

TEST_F(SettingsFileAsideTest, TakesTheFirstFreeNameThenATimeStamp) {
    // With 0 names taken the first is plain ".damaged", with 1 taken it is "-2", and with 57 taken
    // it is "-58". Once all 99 numbered names are taken, the name falls back to the overridden
    // clock's time written in UTC.
    const struct {
        int taken;
        const char* name;
    } cases[] = {
        { 0, ".damaged" },
        { 1, ".damaged-2" },
        { 57, ".damaged-58" },
        { 99, ".damaged-20261217-235012" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.taken);
        // Each case gets its own folder so that names taken by an earlier case do not count.
        ScratchFolder folder;
        const std::string file = folder / "cameras.conf";
        std::ofstream(file) << "damaged\n";
        for (int number = 1; number <= entry.taken; ++number) {
            std::ofstream(file + ".damaged" + (number == 1 ? "" : "-" + std::to_string(number)))
                << "earlier " << number << "\n";
        }
        // error starts at -1 so the check below proves the call wrote 0.
        int error = -1;
        EXPECT_EQ(platform::system::SetSettingsFileAside(file, error), file + entry.name);
        EXPECT_EQ(error, 0);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(TextOf(file + entry.name), "damaged\n");
        // The first and last earlier files must keep their own text: a set-aside never overwrites
        // them.
        if (entry.taken > 1) {
            EXPECT_EQ(TextOf(file + ".damaged"), "earlier 1\n");
            EXPECT_EQ(TextOf(file + ".damaged-" + std::to_string(entry.taken)),
                "earlier " + std::to_string(entry.taken) + "\n");
        }
    }
}

TEST_F(SettingsFileAsideTest, LeavesTheFileWhereItIsWhenNoNameIsFree) {
    Take(99);
    // With .damaged through .damaged-99 and the time-stamp name all taken, no name is free, so the
    // call returns "" with EEXIST and the damaged file stays where it is.
    std::ofstream(file_ + ".damaged-20261217-235012") << "earlier today\n";
    int error = 0;
    EXPECT_EQ(platform::system::SetSettingsFileAside(file_, error), "");
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(TextOf(file_), "damaged\n");
    EXPECT_EQ(TextOf(file_ + ".damaged-20261217-235012"), "earlier today\n");
    EXPECT_EQ(TextOf(file_ + ".damaged-99"), "earlier 99\n");
}

TEST(SettingsFolderLockTest, KeepsAnotherOpenerOutUntilItGoes) {
    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string file = scratch / "camlark/cameras.conf";
    // The lock lives in an optional inside this lambda so it can be released with reset while the
    // test still holds a separate descriptor on the folder.
    const int other = [&] {
        std::optional<platform::system::SettingsFolderLock> lock;
        // The true argument makes the missing settings folder, and the test expects it created
        // with owner-only permissions; the false used for `missing` below gives ENOENT instead.
        lock.emplace(file, true);
        EXPECT_TRUE(lock->IsHeld()) << lock->errorNumber();
        EXPECT_TRUE(fs::is_directory(scratch / "camlark")) << "the folder is made";
        EXPECT_EQ(
            fs::status(scratch / "camlark").permissions() & fs::perms::all, fs::perms::owner_all);
        // flock locks conflict between separate open descriptions even within one process, so this
        // second descriptor is refused with EWOULDBLOCK while the lock is held.
        const int folder = open((scratch / "camlark").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_EQ(flock(folder, LOCK_EX | LOCK_NB), -1);
        EXPECT_EQ(errno, EWOULDBLOCK);
        lock.reset();
        // After reset this descriptor gets the lock itself, which close(other) then releases.
        EXPECT_EQ(flock(folder, LOCK_EX | LOCK_NB), 0) << "let go";
        return folder;
    }();
    close(other);
    const platform::system::SettingsFolderLock missing(scratch / "nowhere/cameras.conf", false);
    EXPECT_FALSE(missing.IsHeld());
    EXPECT_EQ(missing.errorNumber(), ENOENT);
}

} // namespace
} // namespace camlark::test
