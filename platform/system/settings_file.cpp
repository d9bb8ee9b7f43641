/*
 * Gives the settings file's place from the environment, reads it whole under a size cap, writes it
 * through ReplacementFile after making any missing folders, renames a damaged one to a free name,
 * and takes a timed flock on its folder. SettingsFolderLock holds a descriptor of the folder, not
 * of the file, so the lock survives each write's rename; the lock is released when that descriptor
 * closes in the destructor.
 */
#include "platform/system/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/clock.h"
#include "platform/system/replacement_file.h"

namespace platform::system {
namespace {

// 1 << 20 is 1,048,576 bytes; a larger file is reported Unreadable.
constexpr off_t kLargestSettingsFile = 1 << 20;
constexpr int kMostSetAsideNumber = 99;
// The loop below retries while the whole-second difference from its start is at most 5, so a held
// lock is waited for between five and six seconds, tried every 2 ms.
constexpr int kLockWaitSeconds = 5;
constexpr useconds_t kLockTryMicroseconds = 2000;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Makes `folder` and the folders above it that are missing.
bool MakeFolders(const std::string& folder) {
    struct stat status { };
    if (stat(folder.c_str(), &status) == 0) {
        // On success errno is cleared; a non-folder in the way leaves ENOTDIR for the caller to
        // report.
        errno = S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
        return S_ISDIR(status.st_mode);
    }
    // Only a missing folder is made, and only after its parent, made by recursing upward until an
    // existing folder is reached.
    if (errno != ENOENT || !MakeFolders(FolderOf(folder)))
        return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string TimeStamp() {
    std::tm local {};
    // Without a local time the stamp is the current time's bare number.
    if (!LocalTime(CurrentTime(), &local))
        return std::to_string(CurrentTime());
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Renames without replacing a file already at `to`: false with errno EEXIST then.
bool RenameToFreeName(const std::string& from, const std::string& to) {
    // With RENAME_NOREPLACE the kernel itself refuses an existing `to` with EEXIST.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system without RENAME_NOREPLACE.
    struct stat status { };
    // The check and the rename below are two steps, so a file appearing between them can still be
    // replaced.
    if (lstat(to.c_str(), &status) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

std::string SettingsFilePath(const std::string& name) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/camlark/" + name;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config/camlark/" + name;
    return {};
}

SettingsRead ReadSettingsFile(const std::string& path, std::string& text) {
    // O_NONBLOCK keeps the open from waiting on a FIFO; fstat then refuses anything that is not a
    // regular file.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? SettingsRead::Missing
                                                   : SettingsRead::Unreadable;
    struct stat status { };
    SettingsRead result = SettingsRead::Unreadable;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
        && status.st_size <= kLargestSettingsFile) {
        text.assign(size_t(status.st_size), '\0');
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t got = read(fd, text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            // Zero bytes before the expected size means the file shrank; `done` stays short and
            // the result stays Unreadable.
            if (got <= 0)
                break;
            done += size_t(got);
        }
        if (done == text.size())
            result = SettingsRead::Read;
    }
    close(fd);
    return result;
}

bool WriteSettingsFile(const std::string& path, const std::string& text, int& errorNumber) {
    if (!MakeFolders(FolderOf(path))) {
        errorNumber = errno;
        return false;
    }
    ReplacementFile file;
    const bool written = file.Open(path) && file.Write(text.data(), text.size()) && file.Commit();
    errorNumber = written ? 0 : file.errorNumber();
    // A failure with no error number still yields a nonzero one: EISDIR for something that is not
    // a regular file, EIO otherwise.
    if (!written && errorNumber == 0)
        errorNumber = file.failure() == WriteFailure::NotRegularFile ? EISDIR : EIO;
    return written;
}

bool WriteSettingsFile(const std::string& path, const std::string& text) {
    int errorNumber = 0;
    return WriteSettingsFile(path, text, errorNumber);
}

std::string SetSettingsFileAside(const std::string& path, int& errorNumber) {
    // Attempt 1 tries .damaged, attempts 2 to 99 try .damaged-2 to .damaged-99, and attempt 100
    // uses the time stamp.
    for (int attempt = 1; attempt <= kMostSetAsideNumber + 1; ++attempt) {
        std::string aside = path + ".damaged";
        if (attempt > kMostSetAsideNumber)
            aside += "-" + TimeStamp();
        else if (attempt > 1)
            aside += "-" + std::to_string(attempt);
        if (RenameToFreeName(path, aside)) {
            errorNumber = 0;
            return aside;
        }
        // EEXIST and ENOTEMPTY (a non-empty folder at that name) mean the name is taken, so the
        // next one is tried; any other error stops.
        if (errno != EEXIST && errno != ENOTEMPTY)
            break;
    }
    errorNumber = errno;
    return {};
}

std::string SetSettingsFileAside(const std::string& path) {
    int errorNumber = 0;
    return SetSettingsFileAside(path, errorNumber);
}

SettingsFolderLock::SettingsFolderLock(const std::string& path, bool makeFolder) {
    const std::string folder = FolderOf(path);
    if (makeFolder && !MakeFolders(folder)) {
        errorNumber_ = errno;
        return;
    }
    folder_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        errorNumber_ = errno;
        return;
    }
    timespec start {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (timespec now = start; now.tv_sec - start.tv_sec <= kLockWaitSeconds;
         clock_gettime(CLOCK_MONOTONIC, &now)) {
        if (flock(folder_, LOCK_EX | LOCK_NB) == 0) {
            errorNumber_ = 0;
            return;
        }
        errorNumber_ = errno;
        // Only contention and interruption are retried; any other error ends the wait at once.
        if (errorNumber_ != EWOULDBLOCK && errorNumber_ != EINTR)
            break;
        usleep(kLockTryMicroseconds);
    }
    // Not holding the lock, the folder's descriptor is closed, and IsHeld() is false because
    // errorNumber_ is nonzero.
    close(folder_);
    folder_ = -1;
}

SettingsFolderLock::~SettingsFolderLock() {
    // Closing the descriptor releases the flock taken on it.
    if (folder_ >= 0)
        close(folder_);
}

} // namespace platform::system
