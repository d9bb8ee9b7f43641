// The copy of a recording into the file the user named.
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <new>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/system/file_descriptor.h"
#include "platform/system/private_temp_folder.h"
#include "platform/system/take_file.h"

namespace platform::system {
namespace {

constexpr size_t kChunkBytes = 4 << 20;

// What one attempt at a step came to.
enum class Step { Copied, Done, NotSupported, Failed };

// A copy under way: the source, the new file, and why it failed.
struct Copy {
    int source;
    ReplacementFile& target;
    WriteFailure failure = WriteFailure::None;
    int error = 0;
    bool sourceFailed = false; // the failure is the source's, not the target's

    HRESULT Fail(HRESULT result) {
        if (failure == WriteFailure::None) {
            error = errno;
            failure = WriteFailureOf(error);
        }
        return result;
    }
    // The target's failure, taken as this copy's.
    void TakeTargetFailure() {
        failure = target.failure();
        error = target.errorNumber();
    }
};

bool IsUnsupported(int error) {
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP
        || error == EPERM || error == ENOTTY;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether `path` is a file directly in this process's private temporary folder: a take, which is
// the program's own to move.
bool IsOwnTake(const std::string& path) {
    const std::optional<std::string> folder = MadePrivateTempFolder();
    return folder && FolderOf(path) == *folder;
}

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
    return IsUnsupported(errno) ? Step::NotSupported : Step::Failed;
}

Step CopyChunkThroughBuffer(Copy& copy, std::vector<uint8_t>& buffer, size_t& copied) {
    ssize_t got;
    do {
        got = read(copy.source, buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        copy.sourceFailed = true;
        return Step::Failed;
    }
    if (got == 0)
        return Step::Done;
    if (!copy.target.Write(buffer.data(), static_cast<size_t>(got))) {
        copy.TakeTargetFailure();
        return Step::Failed;
    }
    copied = static_cast<size_t>(got);
    return Step::Copied;
}

int PercentOf(uint64_t done, uint64_t total) {
    if (total == 0 || done >= total)
        return 100;
    return static_cast<int>(done * 100 / total);
}

bool Tell(const std::function<bool(int)>& progress, int percent) {
    return !progress || progress(percent);
}

// Copies chunk by chunk: in the kernel while the file systems allow it, else through a buffer.
HRESULT CopyChunks(Copy& copy, uint64_t total, const std::function<bool(int)>& progress) {
    bool inKernel = true;
    std::vector<uint8_t> buffer;
    uint64_t done = 0;
    int lastReported = -1;
    while (true) {
        size_t copied = 0;
        Step step = Step::NotSupported;
        if (inKernel)
            step = CopyChunkInKernel(copy.source, copy.target.descriptor(), copied);
        if (step == Step::NotSupported) {
            inKernel = false;
            try {
                buffer.resize(kChunkBytes);
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            }
            step = CopyChunkThroughBuffer(copy, buffer, copied);
        }
        if (step == Step::Failed)
            return copy.Fail(E_FAIL);
        if (step == Step::Done) {
            // The end is told once, also for an empty file or one that shrank meanwhile.
            return lastReported == 100 || Tell(progress, 100) ? S_OK : S_FALSE;
        }
        done += copied;
        lastReported = PercentOf(done, total);
        if (!Tell(progress, lastReported))
            return S_FALSE;
    }
}

// Moves the take over the target in place of the new file: no byte is copied. NotSupported when
// the two are on different mounts.
Step MoveTakeOver(Copy& copy, const std::string& from) {
    if (copy.target.CommitInstead(copy.source, from))
        return Step::Done;
    copy.TakeTargetFailure();
    if (copy.failure != WriteFailure::NotRegularFile && errno == EXDEV) {
        copy.failure = WriteFailure::None;
        return Step::NotSupported;
    }
    return Step::Failed;
}

// The quickest copy the file systems allow, then the commit of the new file.
HRESULT CopyInto(Copy& copy, const std::string& from, const struct stat& source,
    const std::function<bool(int)>& progress) {
    struct stat made { };
    if (fstat(copy.target.descriptor(), &made) != 0)
        return copy.Fail(E_FAIL);
    HRESULT result = S_OK;
    if (ioctl(copy.target.descriptor(), FICLONE, copy.source) == 0) {
        result = Tell(progress, 100) ? S_OK : S_FALSE;
    } else {
        const bool movable = made.st_dev == source.st_dev && IsOwnTake(from);
        const Step moved = movable ? MoveTakeOver(copy, from) : Step::NotSupported;
        if (moved == Step::Done) {
            // A move is made at once: there is nothing left to cancel.
            Tell(progress, 100);
            return S_OK;
        }
        if (moved == Step::Failed)
            return copy.Fail(E_FAIL);
        result = CopyChunks(copy, static_cast<uint64_t>(source.st_size), progress);
    }
    if (result != S_OK)
        return result;
    if (!copy.target.Commit()) {
        copy.TakeTargetFailure();
        return E_FAIL;
    }
    return S_OK;
}

// Why the recording could not be opened: a link or something else than a file, a file that is not
// this user's own, or a reason the user cannot act on (it is gone).
WriteFailure SourceRefusal(const std::string& from) {
    struct stat info { };
    if (lstat(from.c_str(), &info) != 0)
        return WriteFailure::Other;
    return S_ISREG(info.st_mode) ? WriteFailure::NotAllowed : WriteFailure::NotRegularFile;
}

bool IsSameFile(const std::string& path, const struct stat& file) {
    struct stat info { };
    return stat(path.c_str(), &info) == 0 && info.st_dev == file.st_dev
        && info.st_ino == file.st_ino;
}

} // namespace

HRESULT CopyMediaFile(const std::string& from, const std::string& to,
    const std::function<bool(int percent)>& progress, WriteFailure* failure, int* error,
    std::string* file) {
    WriteFailure ignored;
    WriteFailure& why = failure ? *failure : ignored;
    int ignoredError;
    int& number = error ? *error : ignoredError;
    std::string ignoredFile;
    std::string& about = file ? *file : ignoredFile;
    why = WriteFailure::None;
    number = 0;
    about = to;
    std::string refusal;
    FileDescriptor source(OpenTakeForReading(from, &refusal));
    struct stat sourceInfo { };
    if (source.get() < 0 || fstat(source.get(), &sourceInfo) != 0) {
        why = SourceRefusal(from);
        about = from;
        return E_INVALIDARG;
    }
    ReplacementFile target;
    if (!target.Open(to)) {
        why = target.failure();
        number = target.errorNumber();
        return E_INVALIDARG;
    }
    if (IsSameFile(target.resolvedTarget(), sourceInfo)) {
        why = WriteFailure::SourceItself;
        return E_INVALIDARG;
    }
    Copy copy { source.get(), target };
    const HRESULT result = CopyInto(copy, from, sourceInfo, progress);
    if (result != S_OK) {
        target.Abandon();
        why = copy.failure;
        number = copy.error;
        if (copy.sourceFailed)
            about = from;
    } else if (IsOwnTake(from)) {
        // A saved take is not kept. Freeing a large file takes a while, so it is done here, off the
        // window's thread.
        unlink(from.c_str());
    }
    return result;
}

} // namespace platform::system
