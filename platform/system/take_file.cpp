#include "platform/system/take_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/file_descriptor.h"

namespace platform::system {
namespace {

std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Why an opened file must not be taken over, or nothing.
const char* RefusalOf(const struct stat& info) {
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if (info.st_uid != geteuid())
        return "owned by another user";
    if (info.st_nlink != 1)
        return "has other hard links";
    return nullptr;
}

// Opens `path` with `flags`, never through a symbolic link and never waiting on a FIFO, and keeps
// it only when it is this user's own file. The descriptor is left blocking.
int OpenOwnFile(const std::string& path, int flags, std::string& why) {
    FileDescriptor file(open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (file.get() < 0) {
        why = errno == ELOOP ? "is a symbolic link" : Reason("cannot open");
        return -1;
    }
    struct stat info { };
    if (fstat(file.get(), &info) != 0) {
        why = Reason("cannot read its status");
        return -1;
    }
    if (const char* refusal = RefusalOf(info)) {
        why = refusal;
        return -1;
    }
    const int status = fcntl(file.get(), F_GETFL);
    if (status < 0 || fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        why = Reason("cannot make it blocking");
        return -1;
    }
    return file.release();
}

} // namespace

int OpenTakeForWriting(const std::string& path, std::string* error) {
    std::string ignored;
    std::string& why = error ? *error : ignored;
    FileDescriptor file(OpenOwnFile(path, O_WRONLY | O_CREAT, why));
    if (file.get() < 0)
        return -1;
    if (ftruncate(file.get(), 0) != 0) {
        why = Reason("cannot empty it");
        return -1;
    }
    return file.release();
}

int OpenTakeForReading(const std::string& path, std::string* error) {
    std::string ignored;
    return OpenOwnFile(path, O_RDONLY, error ? *error : ignored);
}

} // namespace platform::system
