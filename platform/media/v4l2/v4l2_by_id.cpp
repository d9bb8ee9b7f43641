#include "platform/media/v4l2/v4l2_by_id.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace platform::media {

std::optional<std::string> ByIdLinkOf(const std::string& node) {
    namespace fs = std::filesystem;
    struct stat target { };
    if (stat(node.c_str(), &target) != 0 || !S_ISCHR(target.st_mode))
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
