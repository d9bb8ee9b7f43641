// An open V4L2 node for asking the driver, closed when it goes.
#pragma once

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace platform::media {

// Guards against drivers that never end an enumeration.
constexpr uint32_t kMostV4l2Entries = 256;

class V4l2Node {
public:
    explicit V4l2Node(const std::string& path)
        : fd_(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)), error_(fd_ < 0 ? errno : 0) { }
    ~V4l2Node() {
        if (fd_ >= 0)
            close(fd_);
    }
    V4l2Node(const V4l2Node&) = delete;
    V4l2Node& operator=(const V4l2Node&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The user may not open the node: it belongs to a group they are not in.
    bool IsDenied() const { return error_ == EACCES || error_ == EPERM; }
    int Descriptor() const { return fd_; }
    // True when the ioctl succeeded; errno tells why not.
    template <class Argument> bool Ask(unsigned long request, Argument* argument) const {
        int result;
        do {
            result = ioctl(fd_, request, argument);
        } while (result < 0 && errno == EINTR);
        return result == 0;
    }
    // The pixel formats (fourcc codes) the node captures in, in the driver's order.
    std::vector<uint32_t> CaptureFormats() const {
        std::vector<uint32_t> formats;
        for (uint32_t index = 0; index < kMostV4l2Entries; ++index) {
            v4l2_fmtdesc format {};
            format.index = index;
            format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (!Ask(VIDIOC_ENUM_FMT, &format))
                break;
            formats.push_back(format.pixelformat);
        }
        return formats;
    }

private:
    int fd_;
    int error_;
};

} // namespace platform::media
