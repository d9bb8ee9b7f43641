// Scratch places for file tests: a fresh folder removed afterwards, and a small tmpfs to fill up.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace camlark::test {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "camlark-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A tmpfs of `bytes` mounted in a scratch folder, where the system allows mounting (root).
class SmallTmpfs {
public:
    explicit SmallTmpfs(size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = !folder_.path().empty()
            && mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted_)
            umount(folder_.path().c_str());
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    std::string operator/(const std::string& name) const { return folder_ / name; }

private:
    ScratchFolder folder_;
    bool mounted_ = false;
};

} // namespace camlark::test
