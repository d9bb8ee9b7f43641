// The C library functions the emulator replaces when it is preloaded. Each asks the emulator
// whether the path or descriptor is one of its own and otherwise calls the real function, so a
// process with no emulated camera behaves as without the library.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <linux/dma-buf.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include "platform/testing/v4l2_emulator/emulator.h"
#include "platform/testing/v4l2_emulator/real_calls.h"

using v4l2_emulator::Emulator;
using v4l2_emulator::Real;

namespace {

// A result the C way: -1 with errno set for a negative error number.
template <class Result> Result Returned(Result result) {
    // Only negative values are errors: a negated EACCES becomes -1 with errno EACCES. Zero and
    // positive descriptors, lengths and watch numbers pass through unchanged.
    if (result < 0) {
        errno = int(-result);
        return -1;
    }
    return result;
}

// The emulator, when `path` may be one of its own: a path under /dev, or a node's attributes
// under /sys/class/video4linux.
Emulator* EmulatorFor(const char* path) {
    // The trailing slash keeps a neighbour such as /sys/class/video4linuxfoo out. "/dev" has no
    // slash, so any path starting with those four letters, /devices included, reaches the
    // emulator.
    constexpr const char* kAttributes = "/sys/class/video4linux/";
    const bool maybe = path
        && (std::strncmp(path, "/dev", 4) == 0
            || std::strncmp(path, kAttributes, std::strlen(kAttributes)) == 0);
    // A null path gets no emulator, so the real call sees it unchanged.
    return maybe ? Emulator::Get() : nullptr;
}

int OpenPath(int directory, const char* path, int flags, mode_t mode) {
    if (Emulator* emulator = EmulatorFor(path)) {
        // An empty optional means the emulator does not own the path, and the real openat runs. A
        // value is a descriptor or a negated error, and either comes back the way the C library
        // returns it.
        if (std::optional<int> fd = emulator->Open(path, flags))
            return Returned(*fd);
    }
    // AT_FDCWD from open and the caller's directory from openat both reach the real openat, so
    // relative paths keep their meaning.
    return Real().openat(directory, path, flags, mode);
}

// The mode is read from the variadic arguments only when O_CREAT or O_TMPFILE needs one, because
// otherwise the caller passed nothing to read. It is read as int because a variadic mode_t is
// promoted.
mode_t ModeArgument(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
}

// follow picks stat or lstat, and only lstat leaves a final symlink unfollowed.
int StatPath(const char* path, struct stat* status, bool follow) {
    if (Emulator* emulator = EmulatorFor(path)) {
        if (std::optional<int> result = emulator->Stat(path, status, follow))
            return Returned(*result);
    }
    return follow ? Real().stat(path, status) : Real().lstat(path, status);
}

// Marks the pollers of an unplugged camera's descriptors with the error a real driver reports;
// returns how many entries changed from quiet to reporting.
int MarkUnpluggedPollers(Emulator* emulator, pollfd* fds, nfds_t count) {
    int marked = 0;
    for (nfds_t i = 0; i < count; ++i) {
        // Only descriptors the emulator knows, and whose camera is gone, are touched. Every other
        // entry keeps what the real poll reported.
        std::shared_ptr<v4l2_emulator::OpenNode> file = emulator->Find(fds[i].fd);
        if (!file || !file->IsGone())
            continue;
        // An entry is counted only when it was quiet, so one the real poll already counted in its
        // return is not counted twice.
        if (fds[i].revents == 0)
            ++marked;
        // POLLERR and POLLHUP are set whatever was asked for, as poll reports them unasked.
        // POLLPRI is set only when the entry requested it.
        fds[i].revents = short(POLLERR | POLLHUP | (fds[i].events & POLLPRI));
    }
    return marked;
}

// Null unless the emulator is started and has open nodes. In that case polls, dups and ioctls skip
// every lookup.
Emulator* EmulatorWithOpenNodes() {
    Emulator* emulator = Emulator::Started();
    return emulator && emulator->HasOpenNodes() ? emulator : nullptr;
}

// Marks the pollers of POLLPRI on descriptors with control events waiting; returns how many
// entries changed from quiet to reporting.
int MarkEventPollers(Emulator* emulator, pollfd* fds, nfds_t count) {
    int marked = 0;
    for (nfds_t i = 0; i < count; ++i) {
        std::shared_ptr<v4l2_emulator::OpenNode> file
            = (fds[i].events & POLLPRI) ? emulator->Find(fds[i].fd) : nullptr;
        if (!file || !file->HasEvents())
            continue;
        if (fds[i].revents == 0)
            ++marked;
        // POLLPRI is added to what the real poll reported rather than replacing it.
        fds[i].revents = short(fds[i].revents | POLLPRI);
    }
    return marked;
}

// True when an entry asks for POLLPRI on a subscribed node. Only then is the wait cut into slices.
bool AsksForEvents(Emulator* emulator, pollfd* fds, nfds_t count) {
    for (nfds_t i = 0; i < count; ++i) {
        std::shared_ptr<v4l2_emulator::OpenNode> file
            = (fds[i].events & POLLPRI) ? emulator->Find(fds[i].fd) : nullptr;
        if (file && file->IsSubscribed())
            return true;
    }
    return false;
}

// A poll for control events: the descriptor is an eventfd, which never reports POLLPRI, so the
// wait is cut into short slices and the events are looked for after each. `timeoutMs` negative
// waits for ever.
int PollForEvents(Emulator* emulator, pollfd* fds, nfds_t count, int timeoutMs) {
    constexpr int kSliceMs = 5;
    // With a negative timeout this end lies in the past but is never read, because the slice then
    // stays at 5 ms.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int slice = kSliceMs;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            // A 12 ms wait runs as slices of 5, 5 and 2 ms. Once nothing is left the slice is 0,
            // the real poll only checks, and the loop ends after it. A zero timeout starts there.
            slice = std::max(0, std::min<int>(slice, int(left.count())));
        }
        // Cleared each pass, so marks from an earlier slice do not carry into the next.
        for (nfds_t i = 0; i < count; ++i)
            fds[i].revents = 0;
        bool waiting = false;
        for (nfds_t i = 0; i < count && !waiting; ++i) {
            std::shared_ptr<v4l2_emulator::OpenNode> file = emulator->Find(fds[i].fd);
            // When something is already due (a gone camera, or a waiting event on an entry that
            // asked for POLLPRI), the real poll only checks and the call returns at once.
            waiting = file && (file->IsGone() || ((fds[i].events & POLLPRI) && file->HasEvents()));
        }
        const int ready = Real().poll(fds, count, waiting ? 0 : slice);
        if (ready < 0)
            return ready;
        const int total = ready + MarkUnpluggedPollers(emulator, fds, count)
            + MarkEventPollers(emulator, fds, count);
        // Returns as soon as anything is ready or the time is up. A slice with nothing ready goes
        // round again.
        if (total > 0 || slice == 0)
            return total;
    }
}

// wait runs the real poll or ppoll. A true argument asks it for a zero timeout.
template <class Wait> int PollWith(pollfd* fds, nfds_t count, int timeoutMs, Wait wait) {
    Emulator* emulator = EmulatorWithOpenNodes();
    // wait(false) keeps the caller's own timeout.
    if (!emulator)
        return wait(false);
    if (AsksForEvents(emulator, fds, count))
        return PollForEvents(emulator, fds, count, timeoutMs);
    // An unplugged camera's descriptor reports at once, as it would from the kernel.
    bool anyGone = false;
    for (nfds_t i = 0; i < count && !anyGone; ++i) {
        std::shared_ptr<v4l2_emulator::OpenNode> file = emulator->Find(fds[i].fd);
        anyGone = file && file->IsGone();
    }
    // The real wait still runs, without blocking, so the other descriptors report their real state
    // beside the gone one.
    const int ready = wait(anyGone);
    if (ready < 0)
        return ready;
    return ready + MarkUnpluggedPollers(emulator, fds, count);
}

} // namespace

#pragma GCC visibility push(default)
extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenPath(AT_FDCWD, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenPath(directory, path, flags, mode);
}

// The fortified entry points take no mode and go through the same path, so builds using them are
// emulated too.
int __open_2(const char* path, int flags) {
    return OpenPath(AT_FDCWD, path, flags, 0);
}

int __openat_2(int directory, const char* path, int flags) {
    return OpenPath(directory, path, flags, 0);
}

// The emulator forgets the descriptor before the real close. Otherwise the kernel could reuse the
// number at once for an unrelated file that would still look like the old node.
int close(int fd) {
    if (Emulator* emulator = Emulator::Started())
        emulator->Forget(fd);
    return Real().close(fd);
}

int dup(int fd) noexcept {
    const int copy = Real().dup(fd);
    // Only a successful copy is recorded, as a copy of fd under its new number.
    if (Emulator* emulator = copy >= 0 ? EmulatorWithOpenNodes() : nullptr)
        emulator->Duplicate(fd, copy);
    return copy;
}

int dup2(int fd, int copy) noexcept {
    const int result = Real().dup2(fd, copy);
    // dup2 onto itself returns fd with nothing new to record, hence the fd != copy check.
    if (Emulator* emulator = result >= 0 && fd != copy ? Emulator::Started() : nullptr)
        emulator->Duplicate(fd, result);
    return result;
}

int dup3(int fd, int copy, int flags) noexcept {
    const int result = Real().dup3(fd, copy, flags);
    // dup3 fails when both numbers are equal, so a success here is a new descriptor.
    if (Emulator* emulator = result >= 0 ? Emulator::Started() : nullptr)
        emulator->Duplicate(fd, result);
    return result;
}

int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    const int result = Real().fcntl(fd, command, argument);
    // Of all the commands, only F_DUPFD and F_DUPFD_CLOEXEC make a new descriptor that must share
    // the node.
    if (result >= 0 && (command == F_DUPFD || command == F_DUPFD_CLOEXEC)) {
        if (Emulator* emulator = EmulatorWithOpenNodes())
            emulator->Duplicate(fd, result);
    }
    return result;
}

int fcntl64(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    // Forwards to this library's fcntl, so duplicates made through fcntl64 are recorded as well.
    return fcntl(fd, command, argument);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (Emulator* emulator = EmulatorWithOpenNodes()) {
        // A descriptor of an emulated node never reaches the kernel. Its answer comes only from
        // the node.
        if (std::shared_ptr<v4l2_emulator::OpenNode> file = emulator->Find(fd)) {
            const int result = file->Ioctl(request, argument);
            // The exported buffer's new descriptor is noted, so a later DMA_BUF_IOCTL_SYNC on it
            // is answered here.
            if (result == 0 && request == VIDIOC_EXPBUF)
                emulator->NoteExported(static_cast<v4l2_exportbuffer*>(argument)->fd);
            return Returned(result);
        }
        // The buffers are plain memory: there is no cache to synchronise.
        if (request == DMA_BUF_IOCTL_SYNC && emulator->IsExported(fd))
            return 0;
    }
    return Real().ioctl(fd, request, argument);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) noexcept {
    // A negative descriptor, as in an anonymous mapping, goes straight to the real mmap.
    if (Emulator* emulator = fd >= 0 ? EmulatorWithOpenNodes() : nullptr) {
        if (std::shared_ptr<v4l2_emulator::OpenNode> file = emulator->Find(fd)) {
            int error = 0;
            void* mapped = file->Map(address, length, protection, flags, offset, error);
            // Map reports its error through an out parameter, and errno is set only on failure.
            if (mapped == MAP_FAILED)
                errno = error;
            return mapped;
        }
    }
    return Real().mmap(address, length, protection, flags, fd, offset);
}

// A value from the emulator is a watch number or a negated error.
int inotify_add_watch(int inotify, const char* path, uint32_t mask) noexcept {
    if (Emulator* emulator = EmulatorFor(path)) {
        if (std::optional<int> watch = emulator->AddWatch(inotify, path, mask))
            return Returned(*watch);
    }
    return Real().inotify_add_watch(inotify, path, mask);
}

ssize_t read(int fd, void* buffer, size_t size) {
    Emulator* emulator = Emulator::Started();
    // Reads are examined only once watches exist. Before that, a read costs one check on a started
    // emulator.
    if (emulator && emulator->HasWatches()) {
        // An empty result means the descriptor is not one of the inotify instances the emulator
        // watches.
        if (std::optional<ssize_t> read = emulator->ReadEvents(fd, buffer, size))
            return Returned(*read);
    }
    return Real().read(fd, buffer, size);
}

// now asks for a zero timeout, used when a gone camera must report at once.
int poll(pollfd* fds, nfds_t count, int timeout) {
    return PollWith(
        fds, count, timeout, [&](bool now) { return Real().poll(fds, count, now ? 0 : timeout); });
}

// A wait for control events leaves the signal mask as it is.
int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
    const timespec zero {};
    // Rounded up to whole milliseconds, so 1 s and 500 ns gives 1001 and a short wait never
    // becomes zero. A null timeout waits for ever (-1).
    const int timeoutMs
        = timeout ? int(timeout->tv_sec * 1000 + (timeout->tv_nsec + 999999) / 1000000) : -1;
    // Without slicing, the caller's own timespec and mask reach the real ppoll unchanged.
    return PollWith(fds, count, timeoutMs,
        [&](bool now) { return Real().ppoll(fds, count, now ? &zero : timeout, mask); });
}

DIR* opendir(const char* path) {
    if (Emulator* emulator = EmulatorFor(path)) {
        // The emulator's descriptor is wrapped by the real fdopendir, so the other DIR calls work
        // on it as usual.
        if (std::optional<int> fd = emulator->Open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
            // A negative value is a negated error, set in errno as opendir would.
            if (*fd < 0)
                return errno = -*fd, nullptr;
            DIR* directory = Real().fdopendir(*fd);
            // The DIR is tied to the emulator, which readdir asks for entries after the real ones.
            emulator->WatchDirectory(directory, *fd);
            return directory;
        }
    }
    return Real().opendir(path);
}

DIR* fdopendir(int fd) {
    DIR* directory = Real().fdopendir(fd);
    if (Emulator* emulator = Emulator::Started())
        emulator->WatchDirectory(directory, fd);
    return directory;
}

dirent* readdir(DIR* directory) {
    dirent* entry = Real().readdir(directory);
    if (entry)
        return entry;
    // The end of the real entries (errno untouched) or an error: the caller tells them apart by
    // errno, which the emulator's own calls must not change.
    const int ended = errno;
    Emulator* emulator = Emulator::Started();
    // Extra entries come only once the real reading has ended or failed.
    entry = emulator ? emulator->NextExtraEntry(directory) : nullptr;
    errno = ended;
    return entry;
}

dirent64* readdir64(DIR* directory) {
    // The reinterpretation rests on this check, which compares sizes only.
    static_assert(sizeof(dirent) == sizeof(dirent64));
    return reinterpret_cast<dirent64*>(readdir(directory));
}

int closedir(DIR* directory) {
    // Forgotten before the real closedir frees the DIR, so a later DIR at the same address is not
    // mistaken for it.
    if (Emulator* emulator = Emulator::Started())
        emulator->ForgetDirectory(directory);
    return Real().closedir(directory);
}

int stat(const char* path, struct stat* status) noexcept {
    return StatPath(path, status, true);
}

int stat64(const char* path, struct stat64* status) noexcept {
    // The cast needs struct stat64 and struct stat to share a layout.
    return StatPath(path, reinterpret_cast<struct stat*>(status), true);
}

int lstat(const char* path, struct stat* status) noexcept {
    return StatPath(path, status, false);
}

int lstat64(const char* path, struct stat64* status) noexcept {
    return StatPath(path, reinterpret_cast<struct stat*>(status), false);
}

int fstatat(int directory, const char* path, struct stat* status, int flags) noexcept {
    // Only absolute paths are offered to the emulator, since a relative one depends on the
    // directory descriptor. AT_EMPTY_PATH stats the descriptor itself, so it goes to the real
    // call.
    if (path[0] == '/' && !(flags & AT_EMPTY_PATH))
        return StatPath(path, status, !(flags & AT_SYMLINK_NOFOLLOW));
    return Real().fstatat(directory, path, status, flags);
}

int fstatat64(int directory, const char* path, struct stat64* status, int flags) noexcept {
    return fstatat(directory, path, reinterpret_cast<struct stat*>(status), flags);
}

ssize_t readlink(const char* path, char* buffer, size_t size) noexcept {
    // A value from the emulator is a link length or a negated error.
    if (Emulator* emulator = EmulatorFor(path)) {
        if (std::optional<ssize_t> length = emulator->ReadLink(path, buffer, size))
            return Returned(*length);
    }
    return Real().readlink(path, buffer, size);
}

// The 64-bit names are the same functions on a 64-bit system.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int directory, const char* path, int flags, ...) __attribute__((alias("openat")));
int __open64_2(const char* path, int flags) __attribute__((alias("__open_2")));
int __openat64_2(int directory, const char* path, int flags) __attribute__((alias("__openat_2")));
// mmap64 shares mmap's off_t, which is 64 bits wide here.
void* mmap64(void* address, size_t length, int protection, int flags, int fd, off_t offset) noexcept
    __attribute__((alias("mmap")));

} // extern "C"
#pragma GCC visibility pop
