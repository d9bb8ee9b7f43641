// What the still-image tests plant on disk and read back from it.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace camlark::test {

// Limits the files this process writes to `bytes` (RLIM_INFINITY lifts the limit), with the
// signal for a file grown too large ignored, so that writes past it fail as on a full disk.
inline void LimitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit { };
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes == RLIM_INFINITY ? limit.rlim_max : bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

inline std::vector<char> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline std::string ContentOf(const std::filesystem::path& path) {
    const std::vector<char> bytes = ReadAll(path);
    return { bytes.begin(), bytes.end() };
}

// Every name in `folder`, hidden ones included.
inline std::set<std::string> NamesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace camlark::test
