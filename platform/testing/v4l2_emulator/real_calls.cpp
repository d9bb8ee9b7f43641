/*
 * Looks up, with dlsym and RTLD_NEXT, the next definition of each replaced C library function.
 * This lets the emulator reach the library's own open, ioctl, mmap and the rest rather than its
 * own replacements. Real fills the table once and keeps it for the process.
 */
#include "platform/testing/v4l2_emulator/real_calls.h"

#include <dlfcn.h>

namespace v4l2_emulator {
namespace {

template <class Function> void Find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A name dlsym cannot resolve leaves its pointer null.
RealCalls LookUp() {
    RealCalls real {};
    Find(real.open, "open");
    Find(real.openat, "openat");
    Find(real.close, "close");
    Find(real.dup, "dup");
    Find(real.dup2, "dup2");
    Find(real.dup3, "dup3");
    Find(real.fcntl, "fcntl");
    Find(real.ioctl, "ioctl");
    Find(real.mmap, "mmap");
    Find(real.poll, "poll");
    Find(real.ppoll, "ppoll");
    Find(real.opendir, "opendir");
    Find(real.fdopendir, "fdopendir");
    Find(real.readdir, "readdir");
    Find(real.closedir, "closedir");
    Find(real.stat, "stat");
    Find(real.lstat, "lstat");
    Find(real.fstatat, "fstatat");
    Find(real.readlink, "readlink");
    Find(real.faccessat, "faccessat");
    Find(real.read, "read");
    Find(real.inotify_add_watch, "inotify_add_watch");
    return real;
}

} // namespace

const RealCalls& Real() {
    // A function-local static: C++ runs LookUp once, on the first call, even when several threads
    // call at once.
    static const RealCalls real = LookUp();
    return real;
}

} // namespace v4l2_emulator
