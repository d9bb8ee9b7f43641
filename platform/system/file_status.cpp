// The status of a path and the creation of directories.
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/com/utf8.h"
#include "platform/system/files.h"

namespace {

// The absolute, lexically normal form of `path` (symbolic links are not resolved).
std::string FullName(const std::string& path) {
    // Falls back to `path` unchanged when the absolute form cannot be made; lexical normalising
    // drops "." and "a/.." without touching the disk.
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error)
        return path;
    return full.lexically_normal().string();
}

BYTE AttributesOf(const struct stat& info) {
    BYTE attributes = CFile::normal;
    if (S_ISDIR(info.st_mode))
        attributes |= CFile::directory;
    // Read-only only when no write bit is set for anyone, whoever the caller is: mode 0444 is
    // read-only, 0644 is not.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= CFile::readOnly;
    return attributes;
}

} // namespace

BOOL CFile::GetStatus(LPCTSTR path, CFileStatus& status) {
    const std::string name = platform::PathToUtf8(path);
    struct stat info { };
    // stat follows symbolic links, so the size, time and attributes are the target's.
    if (name.empty() || stat(name.c_str(), &info) != 0)
        return FALSE;
    status.m_mtime = info.st_mtime;
    status.m_size = static_cast<LONGLONG>(info.st_size);
    status.m_attribute = AttributesOf(info);
    status.m_szFullName = CString(platform::Utf8ToUtf16(FullName(name)));
    return TRUE;
}

int _wmkdir(LPCTSTR path) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    // The mode is reduced by the process umask; on failure errno is left as mkdir set it.
    return mkdir(platform::PathToUtf8(path).c_str(), 0777) == 0 ? 0 : -1;
}

int _wrmdir(LPCTSTR path) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    return rmdir(platform::PathToUtf8(path).c_str()) == 0 ? 0 : -1;
}
