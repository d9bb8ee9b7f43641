#include "platform/system/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/replacement_file.h"

namespace platform::system {
namespace {

constexpr off_t kLargestSettingsFile = 1 << 20;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Makes `folder` and the folders above it that are missing.
bool MakeFolders(const std::string& folder) {
    if (folder.empty())
        return true;
    struct stat status { };
    if (stat(folder.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    if (!MakeFolders(FolderOf(folder)))
        return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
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
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? SettingsRead::Missing : SettingsRead::Unreadable;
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

bool WriteSettingsFile(const std::string& path, const std::string& text) {
    if (!MakeFolders(FolderOf(path)))
        return false;
    ReplacementFile file;
    return file.Open(path) && file.Write(text.data(), text.size()) && file.Commit();
}

std::string SetSettingsFileAside(const std::string& path) {
    for (int attempt = 1; attempt < 100; ++attempt) {
        const std::string aside
            = path + ".damaged" + (attempt == 1 ? std::string() : "-" + std::to_string(attempt));
        struct stat status { };
        if (lstat(aside.c_str(), &status) == 0)
            continue;
        return std::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
    }
    return {};
}

} // namespace platform::system
