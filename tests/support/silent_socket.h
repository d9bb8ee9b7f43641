// A Unix socket that takes connections and never answers them, as a hung server's does.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace camlark::test {

class SilentSocket {
public:
    explicit SilentSocket(std::filesystem::path path) : path_(std::move(path)) {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The connections wait in the backlog, never taken.
        if (fd_ >= 0
            && (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
                || listen(fd_, 64) != 0)) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~SilentSocket() {
        if (fd_ >= 0)
            close(fd_);
        std::error_code error;
        std::filesystem::remove(path_, error);
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    bool listening() const { return fd_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

} // namespace camlark::test
