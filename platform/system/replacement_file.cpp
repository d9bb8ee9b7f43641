// A new file written beside the user's file and renamed over it once complete.
#include "platform/system/replacement_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::system {

namespace {

// Linux gives up on a chain of symbolic links at this depth too.
constexpr int kMostLinksFollowed = 40;
constexpr int kNameAttempts = 100;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link's text names its target relative to the folder that holds the link.
std::string LinkTarget(const std::string& link, const std::string& text) {
    if (!text.empty() && text.front() == '/')
        return text;
    return FolderOf(link) + "/" + text;
}

// Reads the text of the symbolic link `path`; false with errno set when it cannot be read.
bool ReadLink(const std::string& path, std::string& text) {
    std::string buffer(4096, '\0');
    const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0)
        return false;
    if (static_cast<size_t>(length) >= buffer.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    buffer.resize(static_cast<size_t>(length));
    text = buffer;
    return true;
}

// A short hidden name that is unlikely to be taken in the folder.
std::string NewFileName() {
    static uint32_t counter = 0;
    uint32_t random = 0;
    if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random)
        random = static_cast<uint32_t>(getpid()) * 2654435761u + ++counter;
    char name[32];
    std::snprintf(name, sizeof name, ".camlark-%08x.new", random);
    return name;
}

// Flushes the folder's entries so that a rename in it survives a crash. A folder that cannot be
// opened or flushed leaves the rename made, only less durable, so its result is not examined.
void FlushFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// Only a privileged caller can give the replacement the old file's owner; anyone else owns what
// they write, as with any new file, so a refusal is not a failure.
void KeepOwner(int fd, const struct stat& old) {
    if (old.st_uid == geteuid() && old.st_gid == getegid())
        return;
    if (fchown(fd, old.st_uid, old.st_gid) != 0)
        errno = 0;
}

} // namespace

std::string WriteFailureText(WriteFailure failure) {
    switch (failure) {
    case WriteFailure::DiskFull:
        return "The disk is full.";
    case WriteFailure::NotAllowed:
        return "Writing there is not allowed.";
    case WriteFailure::NotRegularFile:
        return "It is not a regular file.";
    case WriteFailure::NameTooLong:
        return "The name is too long.";
    case WriteFailure::SourceItself:
        return "It leads to the recording being saved.";
    case WriteFailure::None:
    case WriteFailure::Other:
        break;
    }
    return {};
}

std::string WriteFailureText(WriteFailure failure, int error, const std::string& path) {
    if (failure == WriteFailure::SourceItself)
        return path + " leads to the recording being saved.";
    std::string text = WriteFailureText(failure);
    if (error == 0)
        return text;
    if (!text.empty())
        text += " ";
    return text + path + ": " + std::strerror(error) + ".";
}

WriteFailure WriteFailureOf(int errorNumber) {
    switch (errorNumber) {
    case 0:
        return WriteFailure::None;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return WriteFailure::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return WriteFailure::NotAllowed;
    case EISDIR:
        return WriteFailure::NotRegularFile;
    case ENAMETOOLONG:
        return WriteFailure::NameTooLong;
    default:
        return WriteFailure::Other;
    }
}

ReplacementFile::~ReplacementFile() {
    Abandon();
}

bool ReplacementFile::Open(const std::string& target) {
    Abandon();
    failure_ = WriteFailure::None;
    errorNumber_ = 0;
    resolvedTarget_ = target;
    if (target.empty())
        return Fail(WriteFailure::Other);
    for (int followed = 0;; ++followed) {
        if (NameOf(resolvedTarget_).empty())
            return Fail(WriteFailure::NotRegularFile);
        struct stat info { };
        if (lstat(resolvedTarget_.c_str(), &info) != 0) {
            if (errno != ENOENT)
                return FailWithErrno();
            return CreateBeside(nullptr);
        }
        if (S_ISREG(info.st_mode)) {
            // The old file's owner allowed or refused writing it; replacing it must ask the same.
            if (access(resolvedTarget_.c_str(), W_OK) != 0)
                return FailWithErrno();
            return CreateBeside(&info);
        }
        if (!S_ISLNK(info.st_mode))
            return Fail(WriteFailure::NotRegularFile);
        if (followed == kMostLinksFollowed)
            return Fail(WriteFailure::Other);
        std::string text;
        if (!ReadLink(resolvedTarget_, text))
            return FailWithErrno();
        resolvedTarget_ = LinkTarget(resolvedTarget_, text);
    }
}

bool ReplacementFile::CreateBeside(const struct stat* old) {
    const std::string folder = FolderOf(resolvedTarget_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = folder + "/" + NewFileName();
        descriptor_ = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ >= 0) {
            newFile_ = candidate;
            break;
        }
        if (errno != EEXIST)
            return FailWithErrno();
    }
    if (descriptor_ < 0)
        return Fail(WriteFailure::Other);
    // A new file takes 0666 less the umask from open; a replacement keeps the old file's mode.
    if (old && fchmod(descriptor_, old->st_mode & 0777) != 0) {
        FailWithErrno();
        Abandon();
        return false;
    }
    if (old)
        KeepOwner(descriptor_, *old);
    return true;
}

bool ReplacementFile::Write(const void* data, std::size_t size) {
    if (descriptor_ < 0)
        return Fail(WriteFailure::Other);
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(descriptor_, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return FailWithErrno();
        if (wrote == 0) {
            // Linux writes nothing only when the file system can take no more.
            errno = ENOSPC;
            return FailWithErrno();
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool ReplacementFile::Commit() {
    if (descriptor_ < 0)
        return Fail(failure_ == WriteFailure::None ? WriteFailure::Other : failure_);
    if (failure_ != WriteFailure::None || fsync(descriptor_) != 0) {
        if (failure_ == WriteFailure::None)
            FailWithErrno();
        Abandon();
        return false;
    }
    const int fd = descriptor_;
    descriptor_ = -1;
    if (close(fd) != 0) {
        FailWithErrno();
        Abandon();
        return false;
    }
    if (!ReplaceTargetWith(newFile_)) {
        Abandon();
        return false;
    }
    newFile_.clear();
    return true;
}

bool ReplacementFile::CommitInstead(int fd, const std::string& path) {
    struct stat made { };
    if (descriptor_ < 0 || fstat(descriptor_, &made) != 0 || fchmod(fd, made.st_mode & 07777) != 0)
        return FailWithErrno();
    KeepOwner(fd, made);
    if (fsync(fd) != 0)
        return FailWithErrno();
    if (!ReplaceTargetWith(path))
        return false;
    Abandon();
    return true;
}

// Renames `file` over the resolved target and flushes the folder.
bool ReplacementFile::ReplaceTargetWith(const std::string& file) {
    // Something that is not a regular file may have been put at the target since Open; a rename
    // would delete it.
    struct stat info { };
    if (lstat(resolvedTarget_.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return Fail(WriteFailure::NotRegularFile);
    if (rename(file.c_str(), resolvedTarget_.c_str()) != 0)
        return FailWithErrno();
    FlushFolder(FolderOf(resolvedTarget_));
    return true;
}

void ReplacementFile::Abandon() {
    if (descriptor_ >= 0) {
        close(descriptor_);
        descriptor_ = -1;
    }
    if (!newFile_.empty()) {
        unlink(newFile_.c_str());
        newFile_.clear();
    }
}

bool ReplacementFile::Fail(WriteFailure failure) {
    failure_ = failure;
    errorNumber_ = 0;
    return false;
}

bool ReplacementFile::FailWithErrno() {
    const int errorNumber = errno;
    Fail(WriteFailureOf(errorNumber));
    errorNumber_ = errorNumber;
    return false;
}

} // namespace platform::system
