// The temporary-files folder (this process's private one) and unique temporary names in it.
#include "platform/system/temp_names.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/com/utf8.h"
#include "platform/system/files.h"
#include "platform/system/private_temp_folder.h"

namespace {

constexpr size_t kLongestTempPath = 255;
// Numbers are four hexadecimal digits at most, as the names have always had.
constexpr UINT kNumberMask = 0xFFFF;

// The private folder with its trailing slash, or nothing when it cannot be made or its name is not
// text that UTF-16 can hold.
std::optional<std::u16string> TempFolder() {
    std::optional<std::string> folder = platform::system::PrivateTempFolder();
    if (!folder)
        return std::nullopt;
    std::string text = *folder + '/';
    std::u16string wide = platform::Utf8ToUtf16(text);
    if (platform::Utf16ToUtf8(wide) != text)
        return std::nullopt;
    return wide;
}

std::u16string HexNumber(UINT number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", number);
    return platform::Utf8ToUtf16(digits);
}

std::u16string TempName(LPCTSTR folder, LPCTSTR prefix, UINT number) {
    std::u16string name = folder;
    if (!name.empty() && name.back() != u'/')
        name += u'/';
    name += std::u16string(prefix).substr(0, 3);
    name += HexNumber(number);
    name += u".tmp";
    return name;
}

bool CopyName(const std::u16string& name, LPTSTR target) {
    if (name.size() >= MAX_PATH)
        return false;
    name.copy(target, name.size());
    target[name.size()] = u'\0';
    return true;
}

// The next number to try: a process-wide counter seeded from the time and the process id, so that
// processes started together begin apart.
UINT NextCandidate() {
    static std::atomic<UINT> counter { static_cast<UINT>(std::time(nullptr))
        ^ (static_cast<UINT>(getpid()) << 4) };
    UINT number = 0;
    while (number == 0)
        number = counter.fetch_add(1, std::memory_order_relaxed) & kNumberMask;
    return number;
}

// Creates the file exclusively: 1 made, 0 the name is taken, -1 another failure (errno says
// which).
int CreateExclusive(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? 0 : -1;
    close(fd);
    return 1;
}

} // namespace

DWORD GetTempPath(DWORD bufferLength, LPTSTR buffer) {
    const std::optional<std::u16string> readable = TempFolder();
    if (!readable || readable->size() > kLongestTempPath) {
        platform::system::RemovePrivateTempFolderIfEmpty();
        return 0;
    }
    const std::u16string& folder = *readable;
    if (!buffer || bufferLength < folder.size() + 1)
        return static_cast<DWORD>(folder.size() + 1);
    folder.copy(buffer, folder.size());
    buffer[folder.size()] = u'\0';
    return static_cast<DWORD>(folder.size());
}

UINT GetTempFileName(LPCTSTR folder, LPCTSTR prefix, UINT unique, LPTSTR name) {
    if (!folder || !prefix || !name)
        return 0;
    if (unique != 0)
        return CopyName(TempName(folder, prefix, unique & kNumberMask), name) ? unique : 0;
    for (UINT tries = 0; tries < kNumberMask; ++tries) {
        const UINT number = NextCandidate();
        const std::u16string candidate = TempName(folder, prefix, number);
        if (candidate.size() >= MAX_PATH)
            return 0;
        const int made = CreateExclusive(platform::Utf16ToUtf8(candidate));
        if (made < 0)
            return 0;
        if (made > 0)
            return CopyName(candidate, name) ? number : 0;
    }
    return 0;
}

namespace platform::system {

namespace {

// Makes the file exclusively under a new name in `folder`: 0, or the error number.
int CreateNamed(const std::string& folder, const std::string& prefix, std::string& path) {
    for (UINT tries = 0; tries < kNumberMask; ++tries) {
        path = folder + '/' + prefix + platform::Utf16ToUtf8(HexNumber(NextCandidate())) + ".tmp";
        const int made = CreateExclusive(path);
        if (made > 0)
            return 0;
        if (made < 0)
            return errno;
    }
    return EEXIST;
}

// Whether the file system of `folder` has `bytes` free for this user: 0, ENOSPC, or the error of
// reading it.
int CheckRoom(const std::string& folder, uint64_t bytes) {
    struct statvfs system { };
    if (statvfs(folder.c_str(), &system) != 0)
        return errno;
    const uint64_t free = static_cast<uint64_t>(system.f_bavail) * system.f_frsize;
    return free < bytes ? ENOSPC : 0;
}

} // namespace

TemporaryFile CreateTemporaryFile(const std::string& prefix, uint64_t roomBytes) {
    TemporaryFile file;
    int error = 0;
    const std::optional<std::string> folder = PrivateTempFolder(&error);
    if (!folder) {
        file.folder = TemporaryFilesBase();
        file.reason = std::strerror(error);
        return file;
    }
    std::string path;
    error = CheckRoom(*folder, roomBytes);
    if (error == 0)
        error = CreateNamed(*folder, prefix, path);
    if (error != 0) {
        file.folder = TemporaryFilesBase();
        file.reason = std::strerror(error);
        RemovePrivateTempFolderIfEmpty();
        return file;
    }
    file.path = path;
    file.folder = *folder;
    return file;
}

} // namespace platform::system
