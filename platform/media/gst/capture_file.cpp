/*
 * Opens a capture file for writing and copies a media file to a new path, reporting progress.
 * OpenCaptureFileForWriting opens the path without following a final symbolic link, checks the
 * opened file with fstat, clears O_NONBLOCK, empties it and hands the descriptor to the caller.
 * CopyMediaFile refuses a target that is the source's own inode and empties the target. CopyChunks
 * then copies chunks with copy_file_range until the kernel reports that unsupported, and continues
 * through a buffer. A progress callback returning false stops the copy with S_FALSE, and any
 * result but S_OK removes the target.
 */
#include "platform/media/gst/capture_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::media {
namespace {

// 4 << 20 is 4,194,304 bytes: the most one kernel copy or read moves, and the fallback buffer's
// size.
constexpr size_t kChunkBytes = 4 << 20;

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) { }
    ~Descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // After release the destructor closes nothing: the descriptor is the caller's.
    int release() { return std::exchange(fd_, -1); }
    // Closes now; false when the close reports an error (data that did not reach the disk).
    bool Close() { return close(release()) == 0; }

private:
    int fd_;
};

std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Why an opened file must not be taken over, or nothing.
const char* RefusalOf(const struct stat& info) {
    // The checks run in order and the first that fails is named; a file with another hard link is
    // refused so that emptying it does not empty that other name.
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if (info.st_uid != geteuid())
        return "owned by another user";
    if (info.st_nlink != 1)
        return "has other hard links";
    return nullptr;
}

enum class Step { Copied, Done, NotSupported, Failed };

// Null offsets advance both descriptors' positions, so a switch to the buffered path picks up
// where the kernel copy stopped; the listed errno values mean the kernel or file systems do not
// allow the call, any other is a failure.
Step CopyChunkInKernel(int from, int to, size_t& copied) {
    ssize_t moved;
    do {
        moved = copy_file_range(from, nullptr, to, nullptr, kChunkBytes, 0);
    } while (moved < 0 && errno == EINTR);
    if (moved > 0) {
        copied = static_cast<size_t>(moved);
        return Step::Copied;
    }
    if (moved == 0)
        return Step::Done;
    const bool unsupported = errno == EXDEV || errno == ENOSYS || errno == EINVAL
        || errno == EOPNOTSUPP || errno == EPERM;
    return unsupported ? Step::NotSupported : Step::Failed;
}

bool WriteAll(int to, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t wrote = write(to, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin forever.
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

Step CopyChunkThroughBuffer(int from, int to, std::vector<uint8_t>& buffer, size_t& copied) {
    ssize_t got;
    do {
        got = read(from, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return Step::Failed;
    if (got == 0)
        return Step::Done;
    if (!WriteAll(to, buffer.data(), static_cast<size_t>(got)))
        return Step::Failed;
    copied = static_cast<size_t>(got);
    return Step::Copied;
}

// Example: 3 MiB done of 12 MiB gives 25; a zero total or a file that grew past its size gives
// 100.
int PercentOf(uint64_t done, uint64_t total) {
    if (total == 0 || done >= total)
        return 100;
    return static_cast<int>(done * 100 / total);
}

// Copies `from` to `to` chunk by chunk: in the kernel while the file systems allow it, else through
// a buffer.
HRESULT CopyChunks(int from, int to, uint64_t total, const std::function<bool(int)>& progress) {
    bool inKernel = true;
    std::vector<uint8_t> buffer;
    uint64_t done = 0;
    int lastReported = -1;
    while (true) {
        size_t copied = 0;
        // Starting at NotSupported sends every chunk after the first fallback straight to the
        // buffer.
        Step step = Step::NotSupported;
        if (inKernel)
            step = CopyChunkInKernel(from, to, copied);
        if (step == Step::NotSupported) {
            inKernel = false;
            try {
                buffer.resize(kChunkBytes);
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            }
            step = CopyChunkThroughBuffer(from, to, buffer, copied);
        }
        if (step == Step::Failed)
            return E_FAIL;
        if (step == Step::Done) {
            // The end is told once, also for an empty file or one that shrank meanwhile.
            const bool finished = lastReported == 100 || !progress || progress(100);
            return finished ? S_OK : S_FALSE;
        }
        done += copied;
        lastReported = PercentOf(done, total);
        if (progress && !progress(lastReported))
            return S_FALSE;
    }
}

} // namespace

int OpenCaptureFileForWriting(const std::string& path, std::string* error) {
    std::string ignored;
    // Without a caller's string the reason goes to a local that is discarded.
    std::string& why = error ? *error : ignored;
    // Non-blocking, so that a planted FIFO cannot hold the open; regular files ignore the flag.
    Descriptor file(
        open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (file.get() < 0) {
        // O_NOFOLLOW makes open fail with ELOOP when the last path component is a symbolic link.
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
    const int flags = fcntl(file.get(), F_GETFL);
    // The file is emptied only after it passed every check, and writes block normally from here
    // on.
    if (flags < 0 || fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0
        || ftruncate(file.get(), 0) != 0) {
        why = Reason("cannot empty it");
        return -1;
    }
    return file.release();
}

HRESULT CopyMediaFile(const std::string& from, const std::string& to,
    const std::function<bool(int percent)>& progress) {
    Descriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat sourceInfo { };
    if (source.get() < 0 || fstat(source.get(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode))
        return E_INVALIDARG;
    // Opened without truncation first: a target that is the source itself must not be emptied.
    Descriptor target(open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    struct stat targetInfo { };
    if (target.get() < 0 || fstat(target.get(), &targetInfo) != 0)
        return E_INVALIDARG;
    if (targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino)
        return E_INVALIDARG;
    // Emptying comes after the same-inode check, so a target that is the source is never
    // truncated.
    HRESULT result = ftruncate(target.get(), 0) == 0 ? S_OK : E_FAIL;
    if (result == S_OK)
        result = CopyChunks(
            source.get(), target.get(), static_cast<uint64_t>(sourceInfo.st_size), progress);
    // A close that reports an error turns a finished copy into E_FAIL, which then removes the
    // target.
    if (!target.Close() && result == S_OK)
        result = E_FAIL;
    if (result != S_OK)
        unlink(to.c_str());
    return result;
}

} // namespace platform::media
