// An X server of a test's or a benchmark's own (Xvfb), for as long as the object lives, with a
// connection to it. Xvfb chooses a free display itself and tells it once it takes connections, so
// that processes starting servers at the same time never meet on one display.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <map>
#include <string>
#include <vector>

#include "platform/testing/seam_only.h"

namespace platform::testing {

class PrivateXServer {
public:
    // A screen of `screen` (width x height x depth). Not running() when Xvfb is missing or does
    // not start; failure() says why.
    explicit PrivateXServer(const std::string& screen = "800x600x24");
    // Stops the server; it also ends by itself if this process dies first.
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool running() const { return connection_ != nullptr; }
    // Why it did not start; empty once running.
    const std::string& failure() const { return failure_; }
    // ":N"; empty when not running.
    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }
    // Null when not running.
    xcb_connection_t* connection() const { return connection_; }
    // Ends the server, as its session ending or a crash would: its clients' connections break.
    void End();
    // Starts the window manager `command` (a program and its arguments) on this server and waits
    // until it manages the screen (names its own window on the root, as desktops' managers do).
    // False when it cannot be started or does not do so in time; failure() says why. It ends
    // with the server.
    bool StartWindowManager(const std::vector<std::string>& command);
    // The environment of a child that runs on this server through Qt's X11 platform.
    std::map<std::string, std::string> ChildEnvironment() const;

private:
    void Start(const std::string& screen);

    bool WindowManagerNamed() const;

    pid_t pid_ = -1;
    pid_t windowManager_ = -1;
    std::string display_;
    std::string failure_;
    xcb_connection_t* connection_ = nullptr;
};

// The environment of a child that runs on the X server of `display` through Qt's X11 platform. Qt's
// X11 side leaves a block of the D-Bus library behind at exit; leaks are not what such a child is
// run for.
std::map<std::string, std::string> QtX11ChildEnvironment(const std::string& display);

} // namespace platform::testing
