#include "platform/system/private_temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system {
namespace {

std::mutex folderLock;
// Guarded by folderLock: the folder made and the base it was made in; empty until one is made.
std::string madeFolder;
std::string madeInBase;

// A folder that only this user can enter: a real folder (not a link), owned by the effective user,
// with no permission for the group or others.
bool IsPrivateFolder(const std::string& path) {
    struct stat info { };
    if (lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

std::string MakeFolder(const std::string& base) {
    std::string pattern = (base == "/" ? base : base + "/") + "camlark-XXXXXX";
    // mkdtemp makes the folder exclusively with mode 0700, whatever the umask.
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

} // namespace

std::string TemporaryFilesBase() {
    const char* folder = std::getenv("TMPDIR");
    std::string base = (folder && *folder) ? folder : "/var/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base;
}

std::optional<std::string> PrivateTempFolder() {
    return PrivateTempFolder(nullptr);
}

std::optional<std::string> PrivateTempFolder(int* error) {
    std::lock_guard guard(folderLock);
    const std::string base = TemporaryFilesBase();
    if (madeFolder.empty() || base != madeInBase || !IsPrivateFolder(madeFolder)) {
        madeFolder = MakeFolder(base);
        madeInBase = base;
    }
    if (madeFolder.empty()) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    return madeFolder;
}

std::optional<std::string> MadePrivateTempFolder() {
    std::lock_guard guard(folderLock);
    if (madeFolder.empty() || !IsPrivateFolder(madeFolder))
        return std::nullopt;
    return madeFolder;
}

void RemovePrivateTempFolderIfEmpty() {
    std::lock_guard guard(folderLock);
    if (madeFolder.empty())
        return;
    // rmdir removes only an empty folder: a take kept for the user stays with its folder.
    if (rmdir(madeFolder.c_str()) == 0)
        madeFolder.clear();
}

} // namespace platform::system
