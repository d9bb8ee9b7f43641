// Files opened, written and closed through handles that wrap POSIX descriptors.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/system/files.h"
#include "platform/com/utf8.h"

namespace {

// A handle is the descriptor plus one, so that descriptor 0 is not the null handle.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd) + 1);
}

int DescriptorOf(HANDLE file) {
    if (!file || file == INVALID_HANDLE_VALUE)
        return -1;
    return static_cast<int>(reinterpret_cast<intptr_t>(file) - 1);
}

int AccessFlags(DWORD access) {
    const bool reads = access & GENERIC_READ;
    const bool writes = access & GENERIC_WRITE;
    if (reads && writes)
        return O_RDWR;
    return writes ? O_WRONLY : O_RDONLY;
}

// The creation flags of a disposition, or -1 for one that is not supported.
int DispositionFlags(DWORD disposition) {
    switch (disposition) {
    case CREATE_NEW:
        return O_CREAT | O_EXCL;
    case CREATE_ALWAYS:
        return O_CREAT | O_TRUNC;
    case OPEN_EXISTING:
        return 0;
    default:
        return -1;
    }
}

} // namespace

HANDLE CreateFile(LPCTSTR path, DWORD access, DWORD /*shareMode*/,
    LPSECURITY_ATTRIBUTES /*security*/, DWORD disposition, DWORD /*flags*/,
    HANDLE /*templateFile*/) {
    const int creation = DispositionFlags(disposition);
    if (!path || creation < 0)
        return INVALID_HANDLE_VALUE;
    const std::string name = platform::PathToUtf8(path);
    const int fd = open(name.c_str(), AccessFlags(access) | creation | O_CLOEXEC, 0666);
    return fd < 0 ? INVALID_HANDLE_VALUE : HandleOf(fd);
}

BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void* /*overlapped*/) {
    if (written)
        *written = 0;
    const int fd = DescriptorOf(file);
    if (fd < 0 || (!data && size > 0))
        return FALSE;
    const auto* bytes = static_cast<const char*>(data);
    DWORD done = 0;
    while (done < size) {
        const ssize_t wrote = write(fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += static_cast<DWORD>(wrote);
        if (written)
            *written = done;
    }
    return done == size ? TRUE : FALSE;
}

BOOL CloseHandle(HANDLE file) {
    const int fd = DescriptorOf(file);
    if (fd < 0)
        return FALSE;
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    return close(fd) == 0 ? TRUE : FALSE;
}

BOOL DeleteFile(LPCTSTR path) {
    if (!path)
        return FALSE;
    return unlink(platform::PathToUtf8(path).c_str()) == 0 ? TRUE : FALSE;
}
