// camlark-v4l2-hold NODE: streams a V4L2 camera from a process of its own, as another program
// would, until its standard input ends. Tests run it (with the emulator preloaded) to make a
// camera busy in another process. Prints "streaming" once it streams; exits 1 when it cannot.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool Ask(int fd, unsigned long request, void* argument, const char* name) {
    if (ioctl(fd, request, argument) == 0)
        return true;
    std::fprintf(stderr, "camlark-v4l2-hold: %s: %s\n", name, std::strerror(errno));
    return false;
}

} // namespace

int main(int count, char** arguments) {
    if (count != 2) {
        std::fprintf(stderr, "usage: camlark-v4l2-hold NODE\n");
        return 2;
    }
    const int fd = open(arguments[1], O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "camlark-v4l2-hold: %s: %s\n", arguments[1], std::strerror(errno));
        return 1;
    }
    v4l2_format format {};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    v4l2_requestbuffers buffers {};
    buffers.count = 2;
    buffers.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffers.memory = V4L2_MEMORY_MMAP;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (!Ask(fd, VIDIOC_G_FMT, &format, "VIDIOC_G_FMT")
        || !Ask(fd, VIDIOC_S_FMT, &format, "VIDIOC_S_FMT")
        || !Ask(fd, VIDIOC_REQBUFS, &buffers, "VIDIOC_REQBUFS")
        || !Ask(fd, VIDIOC_STREAMON, &type, "VIDIOC_STREAMON"))
        return 1;
    std::printf("streaming\n");
    std::fflush(stdout);
    char ignored[64];
    while (read(STDIN_FILENO, ignored, sizeof ignored) > 0) { }
    close(fd);
    return 0;
}
