#include "platform/media/v4l2/v4l2_by_id.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::media {
namespace {

// Whether the USB device that `node` (/dev/videoN) belongs to has a serial number: the node's
// device is a USB interface, whose folder's parent is the device's.
bool HasSerial(const std::string& node) {
    const std::string name = std::filesystem::path(node).filename().string();
    const std::string attribute = "/sys/class/video4linux/" + name + "/device/../serial";
    const int fd = open(attribute.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char serial[128];
    const ssize_t got = read(fd, serial, sizeof serial);
    close(fd);
    return got > 0 && serial[0] != '\n';
}

} // namespace

std::optional<std::string> ByIdLinkOf(const std::string& node) {
    namespace fs = std::filesystem;
    struct stat target { };
    if (stat(node.c_str(), &target) != 0 || !S_ISCHR(target.st_mode) || !HasSerial(node))
        return std::nullopt;
    std::vector<fs::path> links;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev/v4l/by-id", error))
        links.push_back(entry.path());
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        struct stat status { };
        if (stat(link.c_str(), &status) == 0 && S_ISCHR(status.st_mode)
            && status.st_rdev == target.st_rdev)
            return link.string();
    }
    return std::nullopt;
}

} // namespace platform::media
