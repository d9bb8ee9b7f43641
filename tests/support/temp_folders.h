// Helpers for tests of temporary and saved files: $TMPDIR set for one test, a folder's names and
// a file's content.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace camlark::test {

// Sets TMPDIR (or removes it, for null) while it lives, and then puts the old value back.
class TmpdirScope {
public:
    explicit TmpdirScope(const char* value) {
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        if (value)
            setenv("TMPDIR", value, 1);
        else
            unsetenv("TMPDIR");
    }
    ~TmpdirScope() {
        if (old_)
            setenv("TMPDIR", old_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    TmpdirScope(const TmpdirScope&) = delete;
    TmpdirScope& operator=(const TmpdirScope&) = delete;

private:
    std::optional<std::string> old_;
};

// The names in `folder`, sorted: what a failed write must leave as it found it.
inline std::vector<std::string> FolderListing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The whole content of the file at `path`; empty when it cannot be read.
inline std::string ContentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace camlark::test
