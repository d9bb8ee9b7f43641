/*
 * Starts a program in a forked child with its standard output on a pipe, and reads that pipe line
 * by line: "@figure" and "@note" lines are stored, and any other line is passed on to standard
 * error. Once the pipe closes, the child is reaped for its exit status and the kernel's resource
 * usage. RunChild drives this and computes one deadline from the start, which bounds both the
 * reading and the waiting. If the deadline passes, the child is killed with SIGKILL and then
 * reaped. Reading ends only when every holder of the pipe's write end has closed it, so the parent
 * closes its own copy right after forking.
 */
#include "bench/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "bench/support/process_usage.h"

namespace bench {
namespace {

// Adds the microseconds as a fraction; for example, 2 s and 500000 µs give 2.5.
double Seconds(const timeval& value) {
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
}

[[noreturn]] void ExecChild(const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment, int outputFd) {
    // Runs in the child after fork. The pipe's write end becomes standard output and the extra
    // descriptor is dropped. Environment entries override inherited variables of the same name,
    // and entries without '=' are skipped.
    dup2(outputFd, STDOUT_FILENO);
    close(outputFd);
    for (const std::string& entry : environment) {
        size_t equals = entry.find('=');
        if (equals != std::string::npos)
            setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    // argv points into the strings of `arguments`, which stay alive because execv replaces the
    // process image. argv[0] is both the path that is run and the program name, and no PATH search
    // is made.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(errno));
    // _exit rather than exit, so atexit handlers and the parent's copied stdio buffers do not run
    // a second time; 127 marks a program that could not start.
    _exit(127);
}

// "@figure fps 29.97" sets figures["fps"] to 29.97, and a missing or unreadable value stores NaN.
// "@note codec h264 main" stores "h264 main" with the leading spaces dropped. A repeated key
// overwrites the earlier value.
void TakeLine(const std::string& line, ChildRun& run) {
    std::istringstream fields(line);
    std::string tag;
    std::string key;
    fields >> tag >> key;
    if (tag == "@figure") {
        double value = NAN;
        fields >> value;
        run.figures[key] = value;
    } else if (tag == "@note") {
        std::string text;
        std::getline(fields >> std::ws, text);
        run.notes[key] = text;
    } else {
        std::cerr << line << "\n";
    }
}

// Reads the child's output until it closes or the deadline passes; false on the deadline.
bool ReadOutput(int fd, double deadline, ChildRun& run) {
    // Holds a partial line across reads until its newline arrives.
    std::string pending;
    char chunk[4096];
    for (;;) {
        double left = deadline - BootClockSeconds();
        if (left <= 0)
            return false;
        pollfd waiting { fd, POLLIN, 0 };
        // Waits at most a second, so the deadline is checked again each time round. For example,
        // 0.3 s left gives a 301 ms wait; the added millisecond keeps a sub-millisecond remainder
        // from becoming a zero wait.
        int ready = poll(&waiting, 1, static_cast<int>(std::min(left, 1.0) * 1000) + 1);
        // A poll error other than EINTR ends the reading as if the output had closed in time.
        if (ready < 0 && errno != EINTR)
            return true;
        if (ready <= 0)
            continue;
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 is end of file: every holder of the write end has closed it.
        if (got <= 0)
            break;
        pending.append(chunk, static_cast<size_t>(got));
        // Hands each complete line to TakeLine. A final line without a newline is taken after the
        // loop.
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            TakeLine(pending.substr(0, end), run);
            pending.erase(0, end + 1);
        }
    }
    if (!pending.empty())
        TakeLine(pending, run);
    return true;
}

// Waits for `child` to end; false when it is still running at the deadline.
bool WaitUntil(pid_t child, double deadline, int& status, rusage& usage) {
    for (;;) {
        // Checks every 20 ms without blocking. An error other than EINTR, such as a child that was
        // already reaped, counts as ended, and `status` is left as it was.
        pid_t ended = wait4(child, &status, WNOHANG, &usage);
        if (ended == child)
            return true;
        if (ended < 0 && errno != EINTR)
            return true;
        if (BootClockSeconds() >= deadline)
            return false;
        usleep(20000);
    }
}

} // namespace

// NaN when the child did not report the key, which the comparison table prints as "-".
double ChildRun::Figure(const std::string& key) const {
    auto found = figures.find(key);
    return found == figures.end() ? NAN : found->second;
}

std::string ChildRun::Note(const std::string& key) const {
    auto found = notes.find(key);
    return found == notes.end() ? std::string() : found->second;
}

std::string SelfExecutable() {
    char path[4096];
    // readlink writes no terminating NUL, so the returned length sizes the string; an empty string
    // means the link could not be read.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return std::string(path, static_cast<size_t>(length));
}

ChildRun RunChild(const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment, double timeoutSeconds) {
    ChildRun run;
    int output[2];
    // O_CLOEXEC keeps the pipe's ends out of the started program. Only the dup2 copy on standard
    // output, which does not carry the flag, survives exec.
    if (pipe2(output, O_CLOEXEC) != 0) {
        run.failure = "no pipe for the child's output";
        return run;
    }
    // Taken before fork, so the wall time includes starting the child.
    double start = BootClockSeconds();
    pid_t child = fork();
    if (child == 0) {
        close(output[0]);
        ExecChild(arguments, environment, output[1]);
    }
    // The parent must drop its write end, or reading would never see end of file.
    close(output[1]);
    if (child < 0) {
        close(output[0]);
        run.failure = "cannot fork";
        return run;
    }
    double deadline = start + timeoutSeconds;
    bool inTime = ReadOutput(output[0], deadline, run);
    close(output[0]);
    int status = 0;
    rusage usage {};
    // When reading already ran out of time, waiting is skipped, because both steps share one
    // deadline.
    inTime = inTime && WaitUntil(child, deadline, status, usage);
    if (!inTime) {
        kill(child, SIGKILL);
        // Blocks until the killed child is reaped, retrying on EINTR, so that `usage` and `status`
        // are filled in and no zombie is left.
        while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) { }
    }
    run.wallSeconds = BootClockSeconds() - start;
    run.userSeconds = Seconds(usage.ru_utime);
    run.systemSeconds = Seconds(usage.ru_stime);
    run.peakResidentKiB = usage.ru_maxrss;
    // A child ended by a signal gets exitCode -1 and exited false.
    run.exited = inTime && WIFEXITED(status);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!inTime)
        run.failure = "killed after " + std::to_string(static_cast<int>(timeoutSeconds)) + " s";
    else if (WIFSIGNALED(status))
        run.failure = std::string("ended by signal ") + strsignal(WTERMSIG(status));
    else if (run.exitCode != 0)
        run.failure = "exited with " + std::to_string(run.exitCode);
    return run;
}

} // namespace bench
