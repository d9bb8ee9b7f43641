/*
 * Runs a private Xvfb server for a test process, optionally with a window manager on it, and gives
 * the environment that points Qt child processes at it. Start forks Xvfb with -displayfd, reads
 * the display number it writes to a pipe, and connects with xcb to confirm it; each failure is
 * recorded in failure_, and the constructor's End() then kills what was started.
 * StartWindowManager forks the given command with DISPLAY set and polls the root window through
 * the same connection until the window manager names itself. The destructor ends the window
 * manager, then the connection, then the server.
 */
#include "platform/testing/private_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace platform::testing {
namespace {

// Time allowed for Xvfb to report its display and for a window manager to announce itself.
constexpr int kStartMilliseconds = 10000;
// Time a process has to end after SIGTERM before Reap kills it.
constexpr int kEndMilliseconds = 5000;

[[noreturn]] void ExecXvfb(int displayPipe, const std::string& screen) {
    // The server must not outlive a test or benchmark that is killed or crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Xvfb's output is dropped; it reports to this process only through the display pipe.
    int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, STDIN_FILENO);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    const std::string fd = std::to_string(displayPipe);
    // With -displayfd Xvfb picks a free display itself and writes its number to that descriptor;
    // -noreset keeps it from resetting when its last client disconnects.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
        "tcp", "-noreset", static_cast<char*>(nullptr));
    // Exit status 127 lets Start tell a program that could not be run from a server that ended
    // later.
    _exit(127);
}

// The display number Xvfb writes, with a newline, once it takes connections; empty when it ends
// or says nothing in time.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMilliseconds);
    // The number may arrive over several reads, such as "9" then "9\n"; the deadline is shared
    // across them, so the whole wait is at most kStartMilliseconds.
    while (number.empty() || number.back() != '\n') {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait { fd, POLLIN, 0 };
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            return {};
        char buffer[16];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return {};
        number.append(buffer, static_cast<size_t>(got));
    }
    // Drops the newline: "99\n" becomes "99".
    number.pop_back();
    return number;
}

// Waits for `pid` to end within kEndMilliseconds; kills it when it does not.
void Reap(pid_t pid) {
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndMilliseconds);
    // WNOHANG gives 0 while the child still runs; it is checked every 10 ms.
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        usleep(10000);
    }
}

} // namespace

PrivateXServer::PrivateXServer(const std::string& screen) {
    Start(screen);
    if (!running())
        End();
}

void PrivateXServer::Start(const std::string& screen) {
    int displayPipe[2];
    // O_CLOEXEC keeps both ends out of other programs this process runs; the child clears it on
    // the writing end only.
    if (pipe2(displayPipe, O_CLOEXEC) != 0) {
        failure_ = "cannot make a pipe for Xvfb";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // Only the writing end reaches Xvfb.
        fcntl(displayPipe[1], F_SETFD, 0);
        ExecXvfb(displayPipe[1], screen);
    }
    // Closing the parent's writing end lets read see end of file when Xvfb ends without writing,
    // rather than waiting out the deadline.
    close(displayPipe[1]);
    if (pid_ < 0) {
        close(displayPipe[0]);
        failure_ = "cannot fork for Xvfb";
        return;
    }
    const std::string number = ReadDisplayNumber(displayPipe[0]);
    close(displayPipe[0]);
    if (number.empty()) {
        // Killing a server that has ended already does nothing; its status still tells why.
        int status = 0;
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        failure_ = WIFEXITED(status) && WEXITSTATUS(status) == 127
            ? "Xvfb cannot be started"
            : "Xvfb took no connection in time";
        return;
    }
    xcb_connection_t* connection = xcb_connect((":" + number).c_str(), nullptr);
    // On a failed connection pid_ stays set, so the constructor's End() kills the server.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        failure_ = "Xvfb took no connection on :" + number;
        return;
    }
    display_ = ":" + number;
    connection_ = connection;
}

PrivateXServer::~PrivateXServer() {
    // The window manager is a client of the server, so it is ended first.
    if (windowManager_ > 0) {
        kill(windowManager_, SIGTERM);
        Reap(windowManager_);
    }
    if (connection_)
        xcb_disconnect(connection_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        Reap(pid_);
    }
}

bool PrivateXServer::StartWindowManager(const std::vector<std::string>& command) {
    if (!running() || command.empty() || windowManager_ > 0) {
        failure_ = "no server, no command, or a window manager runs already";
        return false;
    }
    windowManager_ = fork();
    if (windowManager_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        setenv("DISPLAY", display_.c_str(), 1);
        std::vector<char*> arguments;
        for (const std::string& argument : command)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        // execvp searches PATH for the first word; the argument strings live in the forked copy of
        // `command` until the exec.
        execvp(arguments[0], arguments.data());
        _exit(127);
    }
    if (windowManager_ < 0) {
        failure_ = "cannot fork for " + command[0];
        return false;
    }
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMilliseconds);
    while (!WindowManagerNamed()) {
        int status = 0;
        // A child that has exited is reaped here, and its status tells a missing program (127)
        // from one that quit.
        if (waitpid(windowManager_, &status, WNOHANG) == windowManager_) {
            windowManager_ = -1;
            failure_ = WIFEXITED(status) && WEXITSTATUS(status) == 127
                ? command[0] + " cannot be started"
                : command[0] + " ended at its start";
            return false;
        }
        // On a timeout windowManager_ stays set, so the destructor still terminates it.
        if (std::chrono::steady_clock::now() >= deadline) {
            failure_ = command[0] + " did not manage the screen in time";
            return false;
        }
        usleep(20000);
    }
    return true;
}

// Reads _NET_SUPPORTING_WM_CHECK as a WINDOW property of at most one item off the first screen's
// root window; a value of 4 bytes or more means a window manager has set it. xcb replies are
// allocated with malloc, hence std::free.
bool PrivateXServer::WindowManagerNamed() const {
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr),
        &std::free);
    if (!atom)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> named(
        xcb_get_property_reply(connection_,
            xcb_get_property(connection_, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    return named && xcb_get_property_value_length(named.get()) >= 4;
}

// Kills the server at once with SIGKILL instead of the destructor's SIGTERM and wait, and resets
// pid_ and connection_ so the destructor does nothing more for them.
void PrivateXServer::End() {
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = nullptr;
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

std::map<std::string, std::string> PrivateXServer::ChildEnvironment() const {
    return QtX11ChildEnvironment(display_);
}

// detect_leaks=0 is appended after any inherited sanitizer options so the children report no
// leaks; with none inherited the value begins with a colon.
std::map<std::string, std::string> QtX11ChildEnvironment(const std::string& display) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    return { { "QT_QPA_PLATFORM", "xcb" }, { "DISPLAY", display },
        { "ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0" } };
}

} // namespace platform::testing
