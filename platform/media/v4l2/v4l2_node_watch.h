// A watch on the machine's V4L2 nodes: /dev/video* and the links in /dev/v4l/by-id, which udev
// makes a moment after the node. It waits on inotify on a thread of its own and wakes only when an
// entry there comes or goes (or a node's owner or mode changes, as udev does after the kernel makes
// it); no timer runs.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace platform::media::v4l2 {

class V4l2NodeWatch {
public:
    // `changed(arrived, path)` runs on the watch's thread for each node or link that came
    // (arrived) or went.
    using Changed = std::function<void(bool arrived, const std::string& path)>;

    explicit V4l2NodeWatch(Changed changed);
    // Waits for the watch's thread to end.
    ~V4l2NodeWatch();
    V4l2NodeWatch(const V4l2NodeWatch&) = delete;
    V4l2NodeWatch& operator=(const V4l2NodeWatch&) = delete;

    // False when inotify could not be had: then nothing is told.
    bool IsWatching() const { return inotify_ >= 0; }

private:
    void Run();
    void WatchFolders();
    void Read();

    Changed changed_;
    int inotify_ = -1;
    int stop_ = -1;
    int dev_ = -1;
    int v4l_ = -1;
    int byId_ = -1;
    std::thread thread_;
};

} // namespace platform::media::v4l2
