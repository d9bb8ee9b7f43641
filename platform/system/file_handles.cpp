// Files opened, written and closed through handles that wrap POSIX descriptors.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/com/utf8.h"
#include "platform/system/files.h"
#include "platform/system/replacement_file.h"

namespace {

using platform::system::ReplacementFile;
using platform::system::WriteFailure;

thread_local DWORD lastError = ERROR_SUCCESS;

// A file opened with CREATE_ALWAYS: the new file, and whether a write to it failed.
struct Replacement {
    ReplacementFile file;
    WriteFailure writeFailure = WriteFailure::None;
    int writeErrorNumber = 0;
};

// The replacements open now, by descriptor.
std::map<int, std::unique_ptr<Replacement>>& Replacements() {
    static std::map<int, std::unique_ptr<Replacement>> open;
    return open;
}

DWORD ErrorOf(WriteFailure failure, int errorNumber) {
    switch (failure) {
    case WriteFailure::None:
        return ERROR_SUCCESS;
    case WriteFailure::DiskFull:
        return ERROR_DISK_FULL;
    case WriteFailure::NotAllowed:
        return ERROR_ACCESS_DENIED;
    case WriteFailure::NotRegularFile:
        return ERROR_BAD_FILE_TYPE;
    case WriteFailure::NameTooLong:
        return ERROR_FILENAME_EXCED_RANGE;
    case WriteFailure::SourceItself:
    case WriteFailure::Other:
        break;
    }
    return errorNumber > 0 ? ERROR_LINUX_FLAG | static_cast<DWORD>(errorNumber) : ERROR_GEN_FAILURE;
}

WriteFailure FailureOf(DWORD error) {
    switch (error) {
    case ERROR_SUCCESS:
        return WriteFailure::None;
    case ERROR_DISK_FULL:
        return WriteFailure::DiskFull;
    case ERROR_ACCESS_DENIED:
        return WriteFailure::NotAllowed;
    case ERROR_BAD_FILE_TYPE:
        return WriteFailure::NotRegularFile;
    case ERROR_FILENAME_EXCED_RANGE:
        return WriteFailure::NameTooLong;
    default:
        return WriteFailure::Other;
    }
}

// Records `failure`, with the error number Linux gave for it when known, for GetLastError and
// returns `result`.
template <typename Result> Result Failed(WriteFailure failure, Result result, int errorNumber = 0) {
    lastError = ErrorOf(failure, errorNumber);
    return result;
}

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
    case OPEN_EXISTING:
        return 0;
    default:
        return -1;
    }
}

// Records why a write to `fd` failed, and marks a replacement as not to be committed.
BOOL WriteFailed(int fd, int errorNumber) {
    const WriteFailure failure = platform::system::WriteFailureOf(errorNumber);
    auto replacement = Replacements().find(fd);
    if (replacement != Replacements().end()) {
        replacement->second->writeFailure = failure;
        replacement->second->writeErrorNumber = errorNumber;
    }
    return Failed(failure, FALSE, errorNumber);
}

HANDLE OpenReplacement(const std::string& name) {
    auto replacement = std::make_unique<Replacement>();
    if (!replacement->file.Open(name))
        return Failed(
            replacement->file.failure(), INVALID_HANDLE_VALUE, replacement->file.errorNumber());
    const int fd = replacement->file.descriptor();
    Replacements()[fd] = std::move(replacement);
    return HandleOf(fd);
}

// Moves a replacement over its target, or drops it when a write to it failed.
BOOL CloseReplacement(std::unique_ptr<Replacement> replacement) {
    if (replacement->writeFailure != WriteFailure::None) {
        replacement->file.Abandon();
        return Failed(replacement->writeFailure, FALSE, replacement->writeErrorNumber);
    }
    if (!replacement->file.Commit())
        return Failed(replacement->file.failure(), FALSE, replacement->file.errorNumber());
    return TRUE;
}

} // namespace

HANDLE CreateFile(LPCTSTR path, DWORD access, DWORD /*shareMode*/,
    LPSECURITY_ATTRIBUTES /*security*/, DWORD disposition, DWORD /*flags*/,
    HANDLE /*templateFile*/) {
    if (!path)
        return Failed(WriteFailure::Other, INVALID_HANDLE_VALUE);
    const std::string name = platform::PathToUtf8(path);
    if (disposition == CREATE_ALWAYS)
        return OpenReplacement(name);
    const int creation = DispositionFlags(disposition);
    if (creation < 0)
        return Failed(WriteFailure::Other, INVALID_HANDLE_VALUE);
    const int fd = open(name.c_str(), AccessFlags(access) | creation | O_CLOEXEC, 0666);
    if (fd < 0)
        return Failed(platform::system::WriteFailureOf(errno), INVALID_HANDLE_VALUE, errno);
    return HandleOf(fd);
}

BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void* /*overlapped*/) {
    if (written)
        *written = 0;
    const int fd = DescriptorOf(file);
    if (fd < 0 || (!data && size > 0))
        return Failed(WriteFailure::Other, FALSE);
    const auto* bytes = static_cast<const char*>(data);
    DWORD done = 0;
    while (done < size) {
        const ssize_t wrote = write(fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return WriteFailed(fd, wrote < 0 ? errno : ENOSPC);
        done += static_cast<DWORD>(wrote);
        if (written)
            *written = done;
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE file) {
    const int fd = DescriptorOf(file);
    if (fd < 0)
        return Failed(WriteFailure::Other, FALSE);
    auto replacement = Replacements().find(fd);
    if (replacement != Replacements().end()) {
        std::unique_ptr<Replacement> closing = std::move(replacement->second);
        Replacements().erase(replacement);
        return CloseReplacement(std::move(closing));
    }
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    return close(fd) == 0 ? TRUE : FALSE;
}

BOOL DeleteFile(LPCTSTR path) {
    if (!path)
        return FALSE;
    return unlink(platform::PathToUtf8(path).c_str()) == 0 ? TRUE : FALSE;
}

DWORD GetLastError() {
    return lastError;
}

CString FileErrorText(DWORD error) {
    if (error & ERROR_LINUX_FLAG)
        return CString::FromUtf8(
            std::strerror(static_cast<int>(error & ~ERROR_LINUX_FLAG)) + std::string("."));
    return CString(platform::Utf8ToUtf16(platform::system::WriteFailureText(FailureOf(error))));
}
