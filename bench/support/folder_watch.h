// Watches one folder through the kernel's file events (inotify), on a thread of its own: how many
// files were closed after writing, and when a given file was first opened and last closed after
// writing.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace bench {

class FolderWatch {
public:
    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Files closed after writing since the watch began; -1 when the folder cannot be watched.
    long closedAfterWriting() const { return watch_ < 0 ? -1 : closed_.load(); }
    // The boot-clock second at which file `name` of the folder was first opened, or last closed
    // after writing; -1 when it has not been.
    double openedAt(const std::string& name) const;
    double closedAt(const std::string& name) const;

private:
    void Watch();
    void Take(const char* name, uint32_t mask, double now);

    int notify_ = -1;
    int watch_ = -1;
    int stop_ = -1; // an eventfd that ends the thread
    std::atomic<long> closed_ { 0 };
    mutable std::mutex lock_;
    std::map<std::string, double> opened_;
    std::map<std::string, double> closedTimes_;
    std::thread thread_;
};

} // namespace bench
