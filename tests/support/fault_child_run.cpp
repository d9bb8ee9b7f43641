/*
 * Runs the fault child with its standard output on a pipe and its standard error in a memory file,
 * and turns each output line of the form key=value into a pair in `lines_`. `WaitFor`,
 * `WaitUntilRecording` and `Values` all search those pairs, reading more lines only when needed.
 * `Finish` drains the pipe before reaping the child, so values printed before the exit are still
 * in `lines_` afterwards. The destructor kills and reaps a child that is still running, then
 * copies its standard error onto this process's.
 */
#include "tests/support/fault_child_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/avi_probe.h"

namespace camlark::test {

FaultChildRun::FaultChildRun(const std::vector<std::string>& arguments,
    const std::map<std::string, std::string>& environment) {
    int pipes[2];
    // When the pipe cannot be made, `pid_` and `output_` stay -1, so every read fails and `Finish`
    // returns -1.
    if (pipe(pipes) != 0)
        return;
    errors_ = memfd_create("fault-child-stderr", MFD_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
        // `dup2` gives the new descriptor no close-on-exec flag, so standard error survives
        // `execv` while the memory file's own descriptor closes.
        dup2(pipes[1], STDOUT_FILENO);
        if (errors_ >= 0)
            dup2(errors_, STDERR_FILENO);
        // With both pipe ends closed here, standard output is the child's only write end.
        close(pipes[0]);
        close(pipes[1]);
        for (const auto& [name, value] : environment)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        std::string program = FAULT_CHILD_PATH;
        argv.push_back(program.data());
        std::vector<std::string> copies = arguments;
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // 127 is reached only when `execv` fails.
        _exit(127);
    }
    // The parent's write end must close, or `read` would never see end of file when the child
    // exits.
    close(pipes[1]);
    output_ = pipes[0];
}

FaultChildRun::~FaultChildRun() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0)
        close(output_);
    if (errors_ >= 0) {
        std::fputs(ErrorOutput().c_str(), stderr);
        close(errors_);
    }
}

bool FaultChildRun::ReadLine(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // One chunk may hold several lines; the extra lines stay in `pending_` for the next call.
    while (pending_.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait { output_, POLLIN, 0 };
        // A timeout or poll error returns false and keeps any partial line for later.
        if (output_ < 0 || left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char chunk[512];
        ssize_t got = read(output_, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        pending_.append(chunk, static_cast<size_t>(got));
    }
    size_t end = pending_.find('\n');
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    size_t equals = line.find('=');
    // A line without '=' is consumed but not recorded; "a=b=c" becomes ("a", "b=c").
    if (equals != std::string::npos)
        lines_.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    return true;
}

std::string FaultChildRun::WaitFor(const std::string& key, int timeoutMs) {
    // Pairs already read are searched first, and the earliest match wins.
    for (const auto& [name, value] : lines_) {
        if (name == key)
            return value;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The +1 keeps a final sub-millisecond remainder from counting as no time left.
        if (!ReadLine(static_cast<int>(left.count()) + 1))
            return "";
        if (lines_.back().first == key)
            return lines_.back().second;
    }
    return "";
}

std::filesystem::path FaultChildRun::WaitUntilRecording() {
    // "take" is awaited before "ready", each within its own 20 s. Any "ready" value but "yes"
    // yields an empty path.
    const std::filesystem::path take = WaitFor("take", 20000);
    return WaitFor("ready", 20000) == "yes" ? take : std::filesystem::path();
}

void FaultChildRun::Signal(int number) {
    if (pid_ > 0)
        kill(pid_, number);
}

int FaultChildRun::Finish(int timeoutMs) {
    // Each line may take up to `timeoutMs`, so draining can exceed `timeoutMs` overall.
    while (ReadLine(timeoutMs)) { }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (pid_ > 0) {
        pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            pid_ = -1;
            // A child ended by a signal yields -1.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1; // the destructor kills it
        usleep(20000);
    }
    return -1;
}

std::vector<std::string> FaultChildRun::Values(const std::string& key) const {
    std::vector<std::string> values;
    for (const auto& [name, value] : lines_) {
        if (name == key)
            values.push_back(value);
    }
    return values;
}

std::string FaultChildRun::ErrorOutput() const {
    std::string text;
    if (errors_ < 0)
        return text;
    char chunk[4096];
    off_t at = 0;
    ssize_t got;
    // `pread` reads from offset 0 without moving the file offset the child writes at, so each call
    // returns everything written so far.
    while ((got = pread(errors_, chunk, sizeof chunk, at)) > 0) {
        text.append(chunk, static_cast<size_t>(got));
        at += got;
    }
    return text;
}

void ExpectEndedWithTheTakeFinished(FaultChildRun& child, const std::filesystem::path& take) {
    EXPECT_EQ(child.Finish(20000), 0);
    EXPECT_EQ(child.Values("ended"), std::vector<std::string> { "yes" });
    EXPECT_TRUE(IsFinishedAvi(take, 20)); // 1.5 s at 30 frames a second
    std::filesystem::remove(take);
    std::filesystem::remove(take.parent_path());
}

void ExpectTheTakeKept(const FaultChildRun& child, const std::filesystem::path& take) {
    EXPECT_TRUE(IsFinishedAvi(take, 20));
    const std::string errors = child.ErrorOutput();
    // The whole line must match, trailing newline included; on failure the standard error text is
    // printed.
    EXPECT_NE(
        errors.find("camlark: the recording that was not saved is kept in " + take.string() + "\n"),
        std::string::npos)
        << errors;
}

} // namespace camlark::test
