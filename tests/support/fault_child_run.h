// Runs the fault child (tests/support/fault_child.cpp) and reads what it prints.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace camlark::test {

class FaultChildRun {
public:
    // Starts the child with `arguments` and `environment` added to this process's environment.
    // Its standard error is kept, and copied onto this process's own when the run ends.
    FaultChildRun(const std::vector<std::string>& arguments,
        const std::map<std::string, std::string>& environment = {});
    ~FaultChildRun();
    FaultChildRun(const FaultChildRun&) = delete;
    FaultChildRun& operator=(const FaultChildRun&) = delete;

    // Reads the child's lines until one has `key`, or `timeoutMs` passed; its value, or "".
    std::string WaitFor(const std::string& key, int timeoutMs);
    // Waits until the child records and has its window up ("take", then "ready", 20 s for
    // each): the take it records into, or an empty path when it did not get that far.
    std::filesystem::path WaitUntilRecording();
    // Sends `number` to the child.
    void Signal(int number);
    // Reads to the end and waits up to `timeoutMs` for the child to end (then kills it). Returns
    // its exit code, or -1 when it did not exit by itself.
    int Finish(int timeoutMs);
    // Every value printed under `key`, in order.
    std::vector<std::string> Values(const std::string& key) const;
    // What the child wrote on its standard error so far.
    std::string ErrorOutput() const;

private:
    bool ReadLine(int timeoutMs);

    pid_t pid_ = -1;
    int output_ = -1;
    int errors_ = -1; // a file in memory that holds the child's standard error
    std::string pending_;
    std::vector<std::pair<std::string, std::string>> lines_;
};

// Checks that the child, told to end from outside, ended as File › Exit ends it: by itself within
// 20 s, with its dialog's loop over and the take it was recording (`take`) a finished AVI
// file. Then removes the take and its folder, the run's own.
void ExpectEndedWithTheTakeFinished(FaultChildRun& child, const std::filesystem::path& take);

// Checks that `take` is a finished AVI file of 20 frames or more, and that the child named it on
// its standard error as the recording that was not saved and is kept.
void ExpectTheTakeKept(const FaultChildRun& child, const std::filesystem::path& take);

} // namespace camlark::test
