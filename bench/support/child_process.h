// Runs one side of a benchmark in a child process and measures it from outside: wall time, the
// CPU time and peak memory the kernel accounted to it, and the figures it reported.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    bool exited = false; // ended by itself (not killed or timed out)
    int exitCode = -1;
    std::string failure; // why it did not end well; empty when it exited 0
    double wallSeconds = 0;
    double userSeconds = 0;
    double systemSeconds = 0;
    long peakResidentKiB = 0; // ru_maxrss
    std::map<std::string, double> figures;
    std::map<std::string, std::string> notes;

    double cpuSeconds() const { return userSeconds + systemSeconds; }
    bool ok() const { return exited && exitCode == 0; }
    // The figure `key`, or NaN when the child did not report it.
    double Figure(const std::string& key) const;
    std::string Note(const std::string& key) const;
};

// The running program's own executable, for starting a side of the benchmark in a child.
std::string SelfExecutable();

// Starts `arguments` (the program first) with `environment` ("NAME=value") added to this
// process's environment, collects the figures it prints, and waits for it; a child still running
// after `timeoutSeconds` is killed. Other lines it prints pass through to standard error.
ChildRun RunChild(const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment, double timeoutSeconds);

} // namespace bench
