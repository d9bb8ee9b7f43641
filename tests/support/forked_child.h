// A child process of a test's own that the test can kill as a crash or a power cut would end it:
// nothing it would still have done happens.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace camlark::test {

class ForkedChild {
public:
    // Runs `body` in a child process, which exits with what it returns.
    explicit ForkedChild(const std::function<int()>& body) {
        pid_ = fork();
        if (pid_ == 0)
            _exit(body());
    }
    ~ForkedChild() { Kill(); }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    bool started() const { return pid_ > 0; }
    void Kill() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Waits for the child to end on its own; true when it exited with 0.
    bool Wait() {
        int status = 0;
        const bool ended = pid_ > 0 && waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
};

// A child that runs `command` through the shell.
inline std::function<int()> ShellCommand(const std::string& command) {
    return [command] {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        return 127;
    };
}

} // namespace camlark::test
