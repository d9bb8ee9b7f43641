// An X server of a test's own (Xvfb), for as long as the test runs, with a connection to it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <string>

namespace camlark::test {

// No connection() when Xvfb is missing or does not start.
class PrivateXServer {
public:
    // A screen of `screen` (width x height x depth).
    explicit PrivateXServer(const std::string& screen = "800x600x24") {
        if (access("/usr/bin/Xvfb", X_OK) != 0)
            return;
        display_ = ":" + std::to_string(90 + getpid() % 500);
        pid_ = fork();
        if (pid_ == 0) {
            execl("/usr/bin/Xvfb", "Xvfb", display_.c_str(), "-nolisten", "tcp", "-screen", "0",
                screen.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && !connection_; ++i) {
            usleep(50000);
            xcb_connection_t* connection = xcb_connect(display_.c_str(), nullptr);
            if (xcb_connection_has_error(connection))
                xcb_disconnect(connection);
            else
                connection_ = connection;
        }
    }
    ~PrivateXServer() {
        if (connection_)
            xcb_disconnect(connection_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    xcb_connection_t* connection() const { return connection_; }
    // Ends the server, as its session ending or a crash would: its clients' connections break.
    void End() {
        if (connection_)
            xcb_disconnect(connection_);
        connection_ = nullptr;
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    const std::string& display() const { return display_; }
    // The environment of a child that runs on this server through Qt's X11 platform. Qt's X11 side
    // leaves a block of the D-Bus library behind at exit; leaks are not what such a child is run
    // for.
    std::map<std::string, std::string> ChildEnvironment() const {
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        return { { "QT_QPA_PLATFORM", "xcb" }, { "DISPLAY", display_ },
            { "ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0" } };
    }

private:
    pid_t pid_ = -1;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
};

} // namespace camlark::test
