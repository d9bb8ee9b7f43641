// Counts the files closed after writing in one folder, as the kernel reports them (inotify), on a
// thread of its own.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace bench {

class WrittenFiles {
public:
    explicit WrittenFiles(const std::string& folder);
    ~WrittenFiles();
    WrittenFiles(const WrittenFiles&) = delete;
    WrittenFiles& operator=(const WrittenFiles&) = delete;

    // Files closed after writing since this object was made; -1 when the folder cannot be watched.
    long count() const { return watch_ < 0 ? -1 : closed_.load(); }

private:
    void Watch();

    int notify_ = -1;
    int watch_ = -1;
    int stop_ = -1; // an eventfd that ends the thread
    std::atomic<long> closed_ { 0 };
    std::thread thread_;
};

} // namespace bench
