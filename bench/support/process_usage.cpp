#include "bench/support/process_usage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {
namespace {

double Seconds(const timeval& value) {
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
}

} // namespace

double CpuSeconds() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

namespace {

// The time the scheduler has run the threads of process `pid`, counted to the nanosecond
// (/proc/<pid>/task/*/schedstat); NaN when it cannot be read.
double ScheduledSeconds(int pid) {
    std::error_code unreadable;
    double total = 0;
    bool any = false;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, unreadable)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long nanoseconds = 0;
        if (schedstat >> nanoseconds) {
            total += static_cast<double>(nanoseconds) / 1e9;
            any = true;
        }
    }
    return any ? total : NAN;
}

// The same from /proc/<pid>/stat, in whole clock ticks (10 ms).
double TickedSeconds(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return NAN;
    // The command name may hold spaces: the fields are counted after its closing parenthesis,
    // from the third on (utime is the 14th, stime the 15th).
    size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return NAN;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string skipped;
    for (int field = 3; field < 14; ++field)
        fields >> skipped;
    long long userTicks = 0;
    long long systemTicks = 0;
    if (!(fields >> userTicks >> systemTicks))
        return NAN;
    return static_cast<double>(userTicks + systemTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

double WorkingProcessesCpuSeconds() {
    const char* list = std::getenv("CAMLARK_BENCH_WORKING_PROCESSES");
    std::istringstream pids(list ? list : "");
    double total = 0;
    std::string pid;
    while (std::getline(pids, pid, ','))
        total += ProcessCpuSeconds(std::stoi(pid));
    return total;
}

double ProducerCpuSeconds() {
    const char* list = std::getenv("CAMLARK_BENCH_WORKING_PROCESSES");
    return list && *list ? ProcessCpuSeconds(std::atoi(list)) : 0;
}

double ProcessCpuSeconds(int pid) {
    // A process that runs in short bursts, as an X server does, uses a few ticks in a window of
    // seconds: counted in ticks, its figure would be off by a tenth or more.
    double scheduled = ScheduledSeconds(pid);
    return std::isnan(scheduled) ? TickedSeconds(pid) : scheduled;
}

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long sizePages = 0;
    long residentPages = 0;
    statm >> sizePages >> residentPages;
    return residentPages * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace bench
