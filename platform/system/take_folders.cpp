#include "platform/system/take_folders.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/system/file_descriptor.h"
#include "platform/system/private_temp_folder.h"

namespace platform::system {
namespace {

std::optional<std::vector<std::string>> overriddenBases;

constexpr const char kFolderPrefix[] = "camlark-";
constexpr size_t kFolderNameLength = sizeof kFolderPrefix - 1 + 6;

bool IsTakeFolderName(const std::string& name) {
    return name.size() == kFolderNameLength && name.rfind(kFolderPrefix, 0) == 0
        && std::all_of(name.begin() + sizeof kFolderPrefix - 1, name.end(),
            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A temporary name as GetTempFileName makes them: "TFR", hexadecimal digits, ".tmp".
bool IsTakeName(const std::string& name) {
    constexpr size_t kPrefix = 3;
    constexpr size_t kExtension = 4;
    if (name.size() <= kPrefix + kExtension || name.rfind("TFR", 0) != 0
        || name.compare(name.size() - kExtension, kExtension, ".tmp") != 0)
        return false;
    return std::all_of(name.begin() + kPrefix, name.end() - kExtension,
        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool IsOwnPrivateFolder(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 07777) == 0700;
}

bool IsOwnTake(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_nlink == 1;
}

// A listing of the folder open at `folder`, which stays open; null when it cannot be listed.
DIR* ListingOf(int folder) {
    const int listing = folder >= 0 ? dup(folder) : -1;
    DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!entries && listing >= 0)
        close(listing);
    // The copy shares its place in the folder with `folder`: each listing starts from the top.
    if (entries)
        rewinddir(entries);
    return entries;
}

// The takes in the folder open at `folder`, by name.
std::vector<std::string> TakesIn(int folder, const std::string& path) {
    std::vector<std::string> takes;
    DIR* entries = ListingOf(folder);
    if (!entries)
        return takes;
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        struct stat info { };
        if (IsTakeName(name) && fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && IsOwnTake(info))
            takes.push_back(path + "/" + name);
    }
    closedir(entries);
    std::sort(takes.begin(), takes.end());
    return takes;
}

// Opens the folder `name` in the base open at `base` when it is one of this user's take folders,
// never through a link; -1 otherwise.
int OpenTakeFolder(int base, const std::string& name) {
    struct stat seen { };
    if (fstatat(base, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwnPrivateFolder(seen))
        return -1;
    FileDescriptor folder(
        openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened { };
    if (folder.get() < 0 || fstat(folder.get(), &opened) != 0 || !IsOwnPrivateFolder(opened)
        || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino)
        return -1;
    return folder.release();
}

void FindIn(const std::string& base, std::vector<EndedTakeFolder>& found) {
    FileDescriptor folder(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* entries = ListingOf(folder.get());
    if (!entries)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(entries)) {
        if (IsTakeFolderName(entry->d_name))
            names.push_back(entry->d_name);
    }
    closedir(entries);
    std::sort(names.begin(), names.end());
    const std::string prefix = base == "/" ? base : base + "/";
    for (const std::string& name : names) {
        FileDescriptor takeFolder(OpenTakeFolder(folder.get(), name));
        if (takeFolder.get() < 0 || TakesIn(takeFolder.get(), prefix + name).empty())
            continue;
        // Free only when no live Camlark holds it, this process included (a second open of the
        // same folder does not share the lock of the first).
        if (flock(takeFolder.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        std::vector<std::string> takes = TakesIn(takeFolder.get(), prefix + name);
        if (!takes.empty())
            found.emplace_back(prefix + name, takeFolder.release(), std::move(takes));
    }
}

} // namespace

EndedTakeFolder::EndedTakeFolder(std::string path, int lock, std::vector<std::string> takes)
    : path_(std::move(path)), lock_(lock), takes_(std::move(takes)) { }

EndedTakeFolder::~EndedTakeFolder() {
    Release();
}

EndedTakeFolder::EndedTakeFolder(EndedTakeFolder&& other) noexcept
    : path_(std::move(other.path_)), lock_(std::exchange(other.lock_, -1)),
      takes_(std::move(other.takes_)) { }

EndedTakeFolder& EndedTakeFolder::operator=(EndedTakeFolder&& other) noexcept {
    if (this != &other) {
        Release();
        path_ = std::move(other.path_);
        lock_ = std::exchange(other.lock_, -1);
        takes_ = std::move(other.takes_);
    }
    return *this;
}

bool EndedTakeFolder::RemoveTake(const std::string& take) {
    const auto listed = std::find(takes_.begin(), takes_.end(), take);
    if (listed == takes_.end() || lock_ < 0)
        return false;
    if (unlink(take.c_str()) != 0)
        return false;
    unlink(RepairFileOf(take).c_str());
    takes_.erase(listed);
    // rmdir removes only an empty folder: anything else left in it stays with it.
    rmdir(path_.c_str());
    return true;
}

void EndedTakeFolder::Release() {
    if (lock_ >= 0)
        close(lock_);
    lock_ = -1;
}

std::vector<std::string> TakeFolderBases() {
    std::vector<std::string> bases { TemporaryFilesBase() };
    if (bases.front() != "/var/tmp")
        bases.push_back("/var/tmp");
    return bases;
}

std::vector<EndedTakeFolder> FindEndedTakeFolders() {
    std::vector<EndedTakeFolder> found;
    for (const std::string& base : overriddenBases ? *overriddenBases : TakeFolderBases())
        FindIn(base, found);
    return found;
}

void OverrideTakeFolderBases(std::optional<std::vector<std::string>> bases) {
    overriddenBases = std::move(bases);
}

std::string RepairFileOf(const std::string& take) {
    return take + ".repair";
}

} // namespace platform::system
