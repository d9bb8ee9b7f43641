// The C library's own functions behind the ones the emulator replaces, for the emulator itself to
// call and for every descriptor and path that is not an emulated camera's.
#pragma once

#include <cstdint>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace v4l2_emulator {

struct RealCalls {
    int (*open)(const char*, int, ...);
    int (*openat)(int, const char*, int, ...);
    int (*close)(int);
    int (*dup)(int);
    int (*dup2)(int, int);
    int (*dup3)(int, int, int);
    int (*fcntl)(int, int, ...);
    int (*ioctl)(int, unsigned long, ...);
    void* (*mmap)(void*, size_t, int, int, int, off_t);
    int (*poll)(struct pollfd*, nfds_t, int);
    int (*ppoll)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);
    DIR* (*opendir)(const char*);
    DIR* (*fdopendir)(int);
    struct dirent* (*readdir)(DIR*);
    int (*closedir)(DIR*);
    int (*stat)(const char*, struct stat*);
    int (*lstat)(const char*, struct stat*);
    int (*fstatat)(int, const char*, struct stat*, int);
    ssize_t (*readlink)(const char*, char*, size_t);
    int (*faccessat)(int, const char*, int, int);
    ssize_t (*read)(int, void*, size_t);
    int (*inotify_add_watch)(int, const char*, uint32_t);
};

// Looked up once, on first use.
const RealCalls& Real();

} // namespace v4l2_emulator
