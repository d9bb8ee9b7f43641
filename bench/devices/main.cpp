// bench_devices: what watching the cameras costs while none comes or goes. The process sleeps for
// the window given, once without the watch on the V4L2 nodes and once with it, and counts its
// threads' wake-ups (context switches) and CPU time each time; the watch's own thread is counted
// apart. Run it on a machine whose cameras stay as they are.
//
//   bench_devices [--seconds N]   (default 60)
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "bench/support/process_usage.h"
#include "platform/media/v4l2/v4l2_node_watch.h"

namespace {

// The voluntary and involuntary context switches of thread `task` of this process.
long SwitchesOf(const std::string& task) {
    std::ifstream status("/proc/self/task/" + task + "/status");
    long switches = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0
            || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            switches += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    return switches;
}

struct Wakeups {
    long process = 0; // every thread but the one that counts
    long watch = 0; // the watch's thread alone
};

Wakeups CountWakeups(const std::string& counter, const std::string& watchTask) {
    Wakeups counted;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* task = tasks ? readdir(tasks) : nullptr) {
        const std::string name = task->d_name;
        if (name == "." || name == ".." || name == counter)
            continue;
        const long switches = SwitchesOf(name);
        counted.process += switches;
        if (name == watchTask)
            counted.watch = switches;
    }
    if (tasks)
        closedir(tasks);
    return counted;
}

// The thread ids of this process now, but `except`.
std::string NewestTask(const std::string& except) {
    std::string newest;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* task = tasks ? readdir(tasks) : nullptr) {
        const std::string name = task->d_name;
        if (name != "." && name != ".." && name != except
            && (newest.empty() || std::atol(name.c_str()) > std::atol(newest.c_str())))
            newest = name;
    }
    if (tasks)
        closedir(tasks);
    return newest;
}

struct Side {
    Wakeups wakeups;
    double cpuSeconds = 0;
};

// Sleeps `seconds` on a thread of its own (whose own wake-ups are not counted), the watch on or
// not.
Side Measure(int seconds, bool watching) {
    const std::string self = std::to_string(gettid());
    std::unique_ptr<platform::media::v4l2::V4l2NodeWatch> watch;
    if (watching) {
        watch = std::make_unique<platform::media::v4l2::V4l2NodeWatch>(
            [](bool arrived, const std::string& path) {
                std::printf("  %s %s\n", arrived ? "came:" : "went:", path.c_str());
            });
    }
    const std::string watchTask = watching ? NewestTask(self) : "";
    const Wakeups before = CountWakeups(self, watchTask);
    const double cpuBefore = bench::CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Wakeups after = CountWakeups(self, watchTask);
    return { { after.process - before.process, after.watch - before.watch },
        bench::CpuSeconds() - cpuBefore };
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
    }
    std::printf("bench_devices: %d s without camera changes\n", seconds);
    const Side bare = Measure(seconds, false);
    const Side watched = Measure(seconds, true);
    std::printf("%-22s %12s %12s\n", "", "no watch", "watch");
    std::printf(
        "%-22s %12ld %12ld\n", "wake-ups, process", bare.wakeups.process, watched.wakeups.process);
    std::printf("%-22s %12s %12ld\n", "wake-ups, watch", "-", watched.wakeups.watch);
    std::printf("%-22s %12.6f %12.6f\n", "CPU seconds", bare.cpuSeconds, watched.cpuSeconds);
    return 0;
}
