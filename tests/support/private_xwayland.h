// An XWayland server of a test's own: a headless Weston compositor that runs Xwayland, for as long
// as the test runs, with a connection to its X server. Windows there are managed by Weston's own
// window manager and drawn by the compositor, as on a Wayland desktop.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/testing/private_x_server.h"

namespace camlark::test {

// No connection() when Weston or Xwayland is missing or does not start.
class PrivateXWayland {
public:
    PrivateXWayland() {
        if (access("/usr/bin/weston", X_OK) != 0 || access("/usr/bin/Xwayland", X_OK) != 0)
            return;
        char runtime[] = "/tmp/camlark-weston-XXXXXX";
        if (!mkdtemp(runtime))
            return;
        runtime_ = runtime;
        log_ = runtime_ + "/weston.log";
        pid_ = fork();
        if (pid_ == 0)
            RunWeston();
        for (int i = 0; i < 200 && !connection_; ++i) {
            usleep(50000);
            std::string display = DisplayFromLog();
            if (display.empty())
                continue;
            xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
            if (xcb_connection_has_error(connection)) {
                xcb_disconnect(connection);
                continue;
            }
            display_ = display;
            connection_ = connection;
        }
    }
    ~PrivateXWayland() {
        if (connection_)
            xcb_disconnect(connection_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!runtime_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(runtime_, ignored);
        }
    }
    PrivateXWayland(const PrivateXWayland&) = delete;
    PrivateXWayland& operator=(const PrivateXWayland&) = delete;

    xcb_connection_t* connection() const { return connection_; }
    // The environment of a child that runs on this server through Qt's X11 platform, as a program
    // started from a Wayland desktop without Qt's Wayland platform would.
    std::map<std::string, std::string> ChildEnvironment() const {
        return platform::testing::QtX11ChildEnvironment(display_);
    }

private:
    [[noreturn]] void RunWeston() const {
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
        int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        execl("/usr/bin/weston", "weston", "--backend=headless-backend.so", "--xwayland",
            "--socket=camlark-test", "--width=1280", "--height=800", static_cast<char*>(nullptr));
        _exit(127);
    }

    // Weston picks the X display itself and tells it in its log: "xserver listening on display :N".
    std::string DisplayFromLog() const {
        std::ifstream log(log_);
        std::stringstream text;
        text << log.rdbuf();
        const std::string marker = "listening on display ";
        const std::string all = text.str();
        size_t at = all.find(marker);
        if (at == std::string::npos)
            return {};
        size_t end = all.find_first_of(" \n", at + marker.size());
        return all.substr(at + marker.size(), end - at - marker.size());
    }

    pid_t pid_ = -1;
    std::string runtime_;
    std::string log_;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
};

} // namespace camlark::test
