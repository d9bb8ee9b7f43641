// Writing a file the user keeps without ever losing what was there: the bytes go to a new file in
// the target's own folder, which is moved over the target only once it is complete and flushed.
#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>

namespace platform::system {

// Why writing a file the user keeps failed. SourceItself: the file to write is the one copied.
enum class WriteFailure {
    None,
    DiskFull,
    NotAllowed,
    NotRegularFile,
    NameTooLong,
    SourceItself,
    Other
};

// A sentence that tells the user the reason, such as "The disk is full."; empty for None and Other,
// whose reason the user cannot act on.
std::string WriteFailureText(WriteFailure failure);

// The reason told for the file `path`: the sentence above, then, where Linux gave an error number
// `error`, the file and Linux's words for it ("The disk is full. /x/a.avi: No space left on
// device.").
std::string WriteFailureText(WriteFailure failure, int error, const std::string& path);

// The failure that a POSIX error number stands for.
WriteFailure WriteFailureOf(int errorNumber);

// A new file beside the file the user named, moved over it only when complete. Until Commit the
// target is left exactly as it was; a new file that is not committed is removed.
class ReplacementFile {
public:
    ReplacementFile() = default;
    // Abandons the new file when it was not committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Resolves `target` (UTF-8; symbolic links are followed to their final target, which need not
    // exist yet), refuses without blocking anything there that is not a regular file (a folder,
    // device, FIFO or socket) and an existing file that the caller may not write, and creates a new
    // file exclusively in the resolved target's folder: with mode 0666 less the umask, or with the
    // old file's mode when it replaces one. False with failure() set; nothing is created then.
    bool Open(const std::string& target);

    // The new file's descriptor, open for writing; -1 when not open.
    int descriptor() const { return descriptor_; }
    // The path that Commit replaces: `target` with its symbolic links followed.
    const std::string& resolvedTarget() const { return resolvedTarget_; }

    // Writes all `size` bytes at the descriptor's position, retrying short writes. False with
    // failure() set when they do not all go; Commit then refuses and abandons the new file.
    bool Write(const void* data, std::size_t size);

    // Flushes the new file to the disk, closes it and renames it over the resolved target, then
    // flushes the folder. False with failure() set, the new file removed and the target untouched,
    // when any of that fails, when a write failed before, or when something other than a regular
    // file took the target's place meanwhile.
    bool Commit();

    // Puts the file at `path`, open as `fd` and on the target's file system, over the resolved
    // target in place of the new file, so that no byte is copied: it takes the new file's mode and
    // owner, is flushed and renamed, and the new file is removed. False with failure() set and the
    // target untouched when any of that fails or something other than a regular file took the
    // target's place; the new file then stays open, and errno is EXDEV when `path` lies on another
    // mount.
    bool CommitInstead(int fd, const std::string& path);

    // Closes and removes the new file; the target is untouched. Does nothing when not open.
    void Abandon();

    // Why the last Open, Write or Commit failed; None when none did.
    WriteFailure failure() const { return failure_; }
    // The error number Linux gave for that failure; 0 when it came from no call of Linux's.
    int errorNumber() const { return errorNumber_; }

private:
    bool Fail(WriteFailure failure);
    bool FailWithErrno();
    bool CreateBeside(const struct stat* old);
    bool ReplaceTargetWith(const std::string& file);

    int descriptor_ = -1;
    std::string resolvedTarget_;
    std::string newFile_;
    WriteFailure failure_ = WriteFailure::None;
    int errorNumber_ = 0;
};

} // namespace platform::system
