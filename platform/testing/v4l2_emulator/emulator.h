// The emulated machine: the cameras of CAMLARK_EMULATED_V4L2, the device nodes and /dev/v4l/by-path
// links they add to the file system, and the descriptors the program has open on them. The
// replaced C library functions (interpose.cpp) ask here first and fall back to the real ones.
//
// CAMLARK_EMULATED_V4L2_STATE names the folder that processes emulating the same cameras share
// (default $TMPDIR or /tmp, then camlark-emulated-v4l2-<uid>): a file video<N>.unplugged there
// unplugs the camera whose capture node is /dev/video<N>, and video<N>.lock holds which open file
// streams it.
#pragma once

#include <atomic>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/testing/v4l2_emulator/open_node.h"

namespace v4l2_emulator {

// A node the emulator owns: one of a camera's two.
struct NodeName {
    std::shared_ptr<EmulatedCamera> camera;
    bool metadata = false;
};

// The directories the emulator adds entries to.
enum class Listing { None, Dev, V4l, ByPath, ById };

// The watches of one inotify descriptor on the emulator's folders.
struct Watches {
    int stateWatch = -1; // on the state folder, whose changes plug and unplug
    std::unordered_map<int, std::pair<Listing, uint32_t>> folders; // watch: folder, events asked
    std::unordered_set<int> madeUp; // watches on stand-ins for folders that exist only here
    std::string pending; // events translated and not read yet
};

class Emulator {
public:
    // The emulator for the environment as it is now, made on first use and again whenever
    // CAMLARK_EMULATED_V4L2 or its state folder change (a test sets them before it looks at /dev);
    // null when the variable names no camera. Asked only for the paths under /dev.
    static Emulator* Get();
    // The emulator Get made last, or null; makes none.
    static Emulator* Started();

    // What the program is given for `path`: a descriptor or a negative error number, or nothing
    // when the path is not the emulator's. A directory that the emulator makes up opens as an
    // empty real one; a node's "name" and "index" under /sys/class/video4linux/video<N> open as
    // files holding the card name and the node's index (0 capture, 1 metadata).
    std::optional<int> Open(const char* path, int flags);
    // The node open on `fd`, or null.
    std::shared_ptr<OpenNode> Find(int fd);
    bool HasOpenNodes() const { return openCount_ > 0; }
    // `copy` now refers to the same open file as `fd`, when `fd` is an emulated node's.
    void Duplicate(int fd, int copy);
    // Forgets `fd` (its open file ends with its last descriptor); the caller closes it.
    void Forget(int fd);
    // Buffers handed out by VIDIOC_EXPBUF: the DMA buffer calls on them succeed.
    void NoteExported(int fd);
    bool IsExported(int fd);

    // stat and lstat of the emulator's paths: 0 or a negative error number, or nothing when the
    // path is not the emulator's.
    std::optional<int> Stat(const char* path, struct stat* status, bool followLink);
    std::optional<ssize_t> ReadLink(const char* path, char* buffer, size_t size);

    // inotify on /dev and the /dev/v4l folders (node_events.cpp): a camera unplugged through the
    // state folder takes its nodes and links away, and one plugged in brings them back, as events
    // of the watches on those folders. What AddWatch gives for `path` (a watch descriptor or a
    // negative error number), or nothing when the path is not the emulator's.
    std::optional<int> AddWatch(int inotify, const char* path, uint32_t mask);
    // What read gives on `inotify` (the events, their bytes, or a negative error number), or
    // nothing when no watch of the emulator's is on it.
    std::optional<ssize_t> ReadEvents(int inotify, void* buffer, size_t size);
    bool HasWatches() const { return watchCount_ > 0; }

    // Remembers that `directory` lists the folder opened as `fd` (from fdopendir) or `path`.
    void WatchDirectory(DIR* directory, int fd);
    void WatchDirectory(DIR* directory, const char* path);
    // The next made-up entry of `directory` once its real ones are read, or null.
    dirent* NextExtraEntry(DIR* directory);
    void ForgetDirectory(DIR* directory);

private:
    struct DirectoryState {
        Listing listing = Listing::None;
        size_t next = 0;
        dirent entry {};
    };
    struct Entry {
        std::string name;
        unsigned char type;
    };

    Emulator(std::string cameraText, std::string stateText);
    std::optional<NodeName> NodeAt(const std::string& path) const;
    std::optional<NodeName> LinkAt(const std::string& path) const;
    std::optional<int> OpenAttribute(const std::string& path) const;
    Listing ListingOf(const std::string& path) const;
    std::vector<Entry> ExtraEntries(Listing listing) const;
    void FakeNodeStatus(const NodeName& node, struct stat* status) const;
    // The events the kernel and udev would make when the camera of capture node `number` goes
    // (gone) or comes, for the watches of `inotify`, each as the bytes read gives.
    std::string NodeEvents(const Watches& watches, int number, bool gone) const;
    std::string TranslateEvents(Watches& watches, const char* events, size_t length) const;

    std::string cameraText_;
    std::string stateText_;
    std::string stateFolder_;
    std::string emptyFolder_;
    std::vector<std::shared_ptr<EmulatedCamera>> cameras_;
    bool realV4lFolder_ = false;
    bool realByPathFolder_ = false;
    bool realByIdFolder_ = false;

    std::mutex lock_;
    std::unordered_map<int, std::shared_ptr<OpenNode>> open_;
    std::atomic<int> openCount_ { 0 };
    std::unordered_map<int, Listing> openedListings_;
    std::unordered_set<int> exported_;
    std::unordered_map<DIR*, DirectoryState> directories_;
    std::unordered_map<int, Watches> watches_; // by inotify descriptor
    std::atomic<int> watchCount_ { 0 };
};

} // namespace v4l2_emulator
