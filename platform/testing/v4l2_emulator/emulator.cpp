/*
 * Decides, for each path or descriptor the interposed C library calls pass in, whether it belongs
 * to the emulated cameras, and answers in their place. Get builds an Emulator from the two
 * environment variables and numbers the parsed cameras from 0. Paths are normalized and then
 * matched as device nodes, by-path or by-id links, sysfs attributes, or folders that gain extra
 * entries. Open gives nodes eventfd descriptors and records them in open_; Find, Duplicate and
 * Forget keep that table in step with the program's descriptors under lock_. Directory reads get
 * the made-up entries after the real ones through WatchDirectory, NextExtraEntry and
 * ForgetDirectory.
 */
#include "platform/testing/v4l2_emulator/emulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <iostream>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/testing/v4l2_emulator/real_calls.h"

namespace v4l2_emulator {
namespace {

constexpr const char* kNodePrefix = "/dev/video";
constexpr const char* kByPathFolder = "/dev/v4l/by-path";
constexpr const char* kByIdFolder = "/dev/v4l/by-id";
// The major number of V4L2 device nodes.
constexpr unsigned kVideoMajor = 81;
// Made-up inode numbers start here, away from those of real files.
constexpr ino_t kFirstInode = 0x7a000000;

// `path` made absolute-normal ("/dev//video0/" is "/dev/video0"); empty when it is relative.
std::string Normal(const char* path) {
    // A relative path becomes empty, and no matcher below accepts it, because each one compares
    // against an absolute prefix; the caller then gets nothing back and uses the real call.
    if (!path || path[0] != '/')
        return {};
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    // lexically_normal keeps a trailing separator, so "/dev/video0/" would stay as it is; the
    // slash is stripped here, but "/" itself is left alone.
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

std::string LinkSuffix(bool metadata) {
    return metadata ? "-video-index1" : "-video-index0";
}

// Where a by-path link of `node` points, relative to the link's folder, as udev makes it.
std::string LinkTarget(const NodeName& node) {
    // For example, the capture node of the camera with index 1 gives "../../video2".
    const int number = node.metadata ? node.camera->MetadataNumber() : node.camera->CaptureNumber();
    return "../../video" + std::to_string(number);
}

std::string DefaultStateFolder() {
    const char* temporary = std::getenv("TMPDIR");
    std::string base = temporary && *temporary ? temporary : "/tmp";
    // The folder is per user, so that two users' tests do not share plug state.
    return base + "/camlark-emulated-v4l2-" + std::to_string(getuid());
}

bool IsRealDirectory(const char* path) {
    struct stat status { };
    return Real().stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// latest is read without a lock on the fast path, and starting serializes the making of new
// emulators.
std::atomic<Emulator*> latest { nullptr };
std::mutex starting;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

Emulator* Emulator::Get() {
    const std::string cameras = Variable("CAMLARK_EMULATED_V4L2");
    const std::string state = Variable("CAMLARK_EMULATED_V4L2_STATE");
    Emulator* current = latest.load();
    // Fast path: if the environment is unchanged, the current emulator is returned without
    // locking; with none made and no cameras, the result is null. Once one exists, any change,
    // even to an empty list, makes a new one.
    if (current ? current->cameraText_ == cameras && current->stateText_ == state : cameras.empty())
        return current;
    std::lock_guard hold(starting);
    // Checked again under the lock, because another thread may have made a matching emulator in
    // the meantime.
    current = latest.load();
    if (current && current->cameraText_ == cameras && current->stateText_ == state)
        return current;
    // An emulator that is replaced stays alive, and held here: descriptors may still point at its
    // files. None is ever destroyed, so that no exit tears one down under a thread using it.
    static auto* made = new std::vector<Emulator*>();
    made->push_back(new Emulator(cameras, state));
    latest.store(made->back());
    return made->back();
}

Emulator* Emulator::Started() {
    return latest.load();
}

Emulator::Emulator(std::string cameraText, std::string stateText)
    : cameraText_(std::move(cameraText)), stateText_(std::move(stateText)),
      stateFolder_(stateText_.empty() ? DefaultStateFolder() : stateText_),
      emptyFolder_(stateFolder_ + "/empty") {
    // Both folders are made with mode 0700; if a folder already exists, mkdir fails and the
    // existing folder is used as it is.
    mkdir(stateFolder_.c_str(), 0700);
    mkdir(emptyFolder_.c_str(), 0700);
    std::vector<CameraConfig> configs = ParseCameras(cameraText_, std::cerr);
    for (size_t i = 0; i < configs.size(); ++i) {
        cameras_.push_back(
            std::make_shared<EmulatedCamera>(std::move(configs[i]), int(i), stateFolder_));
    }
    // Records which /dev/v4l folders really exist. Only a missing folder is listed as an extra
    // entry, and it stats and opens as the empty folder.
    realV4lFolder_ = IsRealDirectory("/dev/v4l");
    realByPathFolder_ = IsRealDirectory(kByPathFolder);
    realByIdFolder_ = IsRealDirectory(kByIdFolder);
}

std::optional<NodeName> Emulator::NodeAt(const std::string& path) const {
    const size_t prefix = std::strlen(kNodePrefix);
    if (path.compare(0, prefix, kNodePrefix) != 0 || path.size() == prefix)
        return std::nullopt;
    const std::string digits = path.substr(prefix);
    // Only digits are accepted, and at most six of them, so std::stoi cannot overflow. For
    // example, "/dev/video3" gives 3, the metadata node of the camera with index 1.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6)
        return std::nullopt;
    const int number = std::stoi(digits);
    for (const std::shared_ptr<EmulatedCamera>& camera : cameras_) {
        if (camera->CaptureNumber() == number || camera->MetadataNumber() == number)
            return NodeName { camera, camera->MetadataNumber() == number };
    }
    return std::nullopt;
}

std::optional<NodeName> Emulator::LinkAt(const std::string& path) const {
    const std::string byPath = std::string(kByPathFolder) + "/";
    const std::string byId = std::string(kByIdFolder) + "/";
    const bool inById = path.compare(0, byId.size(), byId) == 0;
    if (!inById && path.compare(0, byPath.size(), byPath) != 0)
        return std::nullopt;
    const std::string name = path.substr(inById ? byId.size() : byPath.size());
    // A link two cameras share leads to one that is plugged in, as udev leaves it.
    std::optional<NodeName> found;
    for (const std::shared_ptr<EmulatedCamera>& camera : cameras_) {
        const std::string& stem = inById ? camera->Config().byId : camera->Config().byPath;
        for (bool metadata : { false, true }) {
            // A link name is the camera's stem plus "-video-index0" for the capture node or
            // "-video-index1" for the metadata node.
            if (stem.empty() || name != stem + LinkSuffix(metadata))
                continue;
            // A present camera wins at once. Otherwise the first absent match is kept, so callers
            // still find the link and report -ENOENT for it.
            if (camera->IsPresent())
                return NodeName { camera, metadata };
            if (!found)
                found = NodeName { camera, metadata };
        }
    }
    return found;
}

Listing Emulator::ListingOf(const std::string& path) const {
    if (path == "/dev")
        return Listing::Dev;
    if (path == "/dev/v4l")
        return Listing::V4l;
    if (path == kByPathFolder)
        return Listing::ByPath;
    if (path == kByIdFolder)
        return Listing::ById;
    return Listing::None;
}

std::optional<int> Emulator::OpenAttribute(const std::string& path) const {
    const std::string folder = "/sys/class/video4linux/";
    if (path.compare(0, folder.size(), folder) != 0)
        return std::nullopt;
    const std::string rest = path.substr(folder.size());
    const size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    // For example, "/sys/class/video4linux/video2/name" gives the node "/dev/video2" and the
    // attribute "name".
    const std::optional<NodeName> node = NodeAt("/dev/" + rest.substr(0, slash));
    const std::string attribute = rest.substr(slash + 1);
    // "serial" stands for device/../serial, the USB device's, as the path is read lexically.
    if (!node || (attribute != "name" && attribute != "index" && attribute != "serial"))
        return std::nullopt;
    const std::string& serial = node->camera->Config().serial;
    if (!node->camera->IsPresent() || (attribute == "serial" && serial.empty()))
        return -ENOENT;
    // The default text is the node's index; it is replaced for name and serial.
    std::string text = node->metadata ? "1" : "0";
    if (attribute == "name")
        text = node->camera->Config().card;
    else if (attribute == "serial")
        text = serial;
    text += "\n";
    // A memfd gives a real descriptor holding the text. pwrite leaves the file offset at 0, so the
    // program's reads start at the beginning.
    const int fd = memfd_create("v4l2-attribute", MFD_CLOEXEC);
    if (fd < 0)
        return -errno;
    if (pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size())) {
        Real().close(fd);
        return -EIO;
    }
    return fd;
}

std::optional<int> Emulator::Open(const char* rawPath, int flags) {
    const std::string path = Normal(rawPath);
    // Attributes are checked first because their paths never match a node or a folder.
    if (std::optional<int> attribute = OpenAttribute(path))
        return attribute;
    std::optional<NodeName> node = NodeAt(path);
    if (!node)
        node = LinkAt(path);
    if (node) {
        if (!node->camera->IsPresent())
            return -ENOENT;
        if (node->camera->Config().denied)
            return -EACCES;
        // An eventfd gives each open node a real, unique descriptor number, so the kernel's own
        // close and dup handle it like any other.
        const int fd
            = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | (flags & O_CLOEXEC ? EFD_CLOEXEC : 0));
        if (fd < 0)
            return -errno;
        auto file
            = std::make_shared<OpenNode>(node->camera, node->metadata, flags & O_NONBLOCK, fd);
        std::lock_guard hold(lock_);
        open_[fd] = std::move(file);
        ++openCount_;
        return fd;
    }
    const Listing listing = ListingOf(path);
    if (listing == Listing::None)
        return std::nullopt;
    // /dev is always opened for real. The other folders are opened for real only when they exist;
    // otherwise the empty folder stands in, and its listing shows only made-up entries.
    const bool real = listing == Listing::Dev || (listing == Listing::V4l && realV4lFolder_)
        || (listing == Listing::ByPath && realByPathFolder_)
        || (listing == Listing::ById && realByIdFolder_);
    const int fd = Real().open(real ? path.c_str() : emptyFolder_.c_str(), flags, 0);
    if (fd < 0)
        return -errno;
    std::lock_guard hold(lock_);
    // Kept until fdopendir hands it to WatchDirectory, or until Forget drops it.
    openedListings_[fd] = listing;
    return fd;
}

std::shared_ptr<OpenNode> Emulator::Find(int fd) {
    // The atomic count lets descriptors of ordinary files skip the lock whenever no node is open.
    if (openCount_ == 0)
        return nullptr;
    std::lock_guard hold(lock_);
    auto it = open_.find(fd);
    return it == open_.end() ? nullptr : it->second;
}

void Emulator::Duplicate(int fd, int copy) {
    // Find is called before lock_ is taken because Find locks it itself and the mutex is not
    // recursive.
    std::shared_ptr<OpenNode> file = Find(fd);
    std::lock_guard hold(lock_);
    // dup2 closed whatever `copy` held before, so its old entries are dropped; if `fd` is not a
    // node, `copy` ends up as no node.
    exported_.erase(copy);
    if (open_.erase(copy))
        --openCount_;
    if (file) {
        open_[copy] = std::move(file);
        ++openCount_;
    }
}

void Emulator::Forget(int fd) {
    std::shared_ptr<OpenNode> last;
    {
        std::lock_guard hold(lock_);
        openedListings_.erase(fd);
        exported_.erase(fd);
        if (watches_.erase(fd))
            --watchCount_;
        auto it = open_.find(fd);
        if (it == open_.end())
            return;
        last = std::move(it->second);
        open_.erase(it);
        --openCount_;
    }
    // The open file ends here when this was its last descriptor, outside the table's lock: it
    // waits for its frame thread.
    last.reset();
}

void Emulator::NoteExported(int fd) {
    std::lock_guard hold(lock_);
    exported_.insert(fd);
}

bool Emulator::IsExported(int fd) {
    std::lock_guard hold(lock_);
    return exported_.count(fd) != 0;
}

void Emulator::FakeNodeStatus(const NodeName& node, struct stat* status) const {
    struct stat dev { };
    // The real /dev supplies the device number and the times, so the node looks as if it lives
    // there.
    Real().stat("/dev", &dev);
    const int number = node.metadata ? node.camera->MetadataNumber() : node.camera->CaptureNumber();
    std::memset(status, 0, sizeof *status);
    status->st_dev = dev.st_dev;
    // For example, node 3 gets inode 0x7a000003.
    status->st_ino = kFirstInode + ino_t(number);
    status->st_mode = S_IFCHR | 0660;
    // When the configured group is not found, the gid stays 0 from the memset.
    if (const group* owner = getgrnam(node.camera->Config().group.c_str()))
        status->st_gid = owner->gr_gid;
    status->st_nlink = 1;
    // The major number is 81 and the minor number is the node's own number.
    status->st_rdev = makedev(kVideoMajor, unsigned(number));
    status->st_blksize = 4096;
    status->st_atim = status->st_mtim = status->st_ctim = dev.st_mtim;
}

std::optional<int> Emulator::Stat(const char* rawPath, struct stat* status, bool followLink) {
    const std::string path = Normal(rawPath);
    std::optional<NodeName> node = NodeAt(path);
    const std::optional<NodeName> link = node ? std::nullopt : LinkAt(path);
    if (node || link) {
        const NodeName& named = node ? *node : *link;
        if (!named.camera->IsPresent())
            return -ENOENT;
        FakeNodeStatus(named, status);
        // lstat of a link reports a symlink, with its inode moved away from the node's; its size
        // is the length of the target, for example 12 for "../../video0".
        if (link && !followLink) {
            status->st_mode = S_IFLNK | 0777;
            status->st_ino += 0x100000;
            status->st_size = off_t(LinkTarget(named).size());
        }
        return 0;
    }
    const Listing listing = ListingOf(path);
    // A folder that exists only here stats as the empty folder.
    if ((listing == Listing::V4l && !realV4lFolder_)
        || (listing == Listing::ByPath && !realByPathFolder_)
        || (listing == Listing::ById && !realByIdFolder_))
        return Real().stat(emptyFolder_.c_str(), status) == 0 ? 0 : -errno;
    return std::nullopt;
}

std::optional<ssize_t> Emulator::ReadLink(const char* rawPath, char* buffer, size_t size) {
    const std::optional<NodeName> link = LinkAt(Normal(rawPath));
    if (!link)
        return std::nullopt;
    if (!link->camera->IsPresent())
        return -ENOENT;
    const std::string target = LinkTarget(*link);
    // Like readlink, no NUL is added, and the target is cut to `size` bytes.
    const size_t length = std::min(size, target.size());
    std::memcpy(buffer, target.data(), length);
    return ssize_t(length);
}

std::vector<Emulator::Entry> Emulator::ExtraEntries(Listing listing) const {
    std::vector<Entry> entries;
    bool anyPresent = false;
    bool anyById = false;
    for (const std::shared_ptr<EmulatedCamera>& camera : cameras_) {
        if (!camera->IsPresent())
            continue;
        anyPresent = true;
        if (listing == Listing::Dev) {
            entries.push_back({ "video" + std::to_string(camera->CaptureNumber()), DT_CHR });
            entries.push_back({ "video" + std::to_string(camera->MetadataNumber()), DT_CHR });
        }
        const std::string& stem = camera->Config().byPath;
        if (listing == Listing::ByPath && !stem.empty()) {
            for (bool metadata : { false, true })
                entries.push_back({ stem + LinkSuffix(metadata), DT_LNK });
        }
        const std::string& id = camera->Config().byId;
        const auto sameLink
            = [&](const Entry& entry) { return entry.name == id + LinkSuffix(false); };
        // Two cameras sharing a by-id stem list the link once; checking the index0 name is enough
        // because both names are always added together.
        if (listing == Listing::ById && !id.empty()
            && std::none_of(entries.begin(), entries.end(), sameLink)) {
            for (bool metadata : { false, true })
                entries.push_back({ id + LinkSuffix(metadata), DT_LNK });
        }
        anyById = anyById || !id.empty();
    }
    // v4l and by-path are added only while some camera is present, and by-id only while some
    // present camera has an id; in each case only when the real folder is missing.
    if (listing == Listing::Dev && anyPresent && !realV4lFolder_)
        entries.push_back({ "v4l", DT_DIR });
    if (listing == Listing::V4l && anyPresent && !realByPathFolder_)
        entries.push_back({ "by-path", DT_DIR });
    if (listing == Listing::V4l && anyById && !realByIdFolder_)
        entries.push_back({ "by-id", DT_DIR });
    return entries;
}

void Emulator::WatchDirectory(DIR* directory, int fd) {
    if (!directory)
        return;
    std::lock_guard hold(lock_);
    auto it = openedListings_.find(fd);
    if (it == openedListings_.end())
        return;
    directories_[directory].listing = it->second;
    openedListings_.erase(it);
}

void Emulator::WatchDirectory(DIR* directory, const char* path) {
    const Listing listing = ListingOf(Normal(path));
    if (!directory || listing == Listing::None)
        return;
    std::lock_guard hold(lock_);
    directories_[directory] = DirectoryState { listing, 0, {} };
}

dirent* Emulator::NextExtraEntry(DIR* directory) {
    Listing listing;
    size_t next;
    {
        std::lock_guard hold(lock_);
        auto it = directories_.find(directory);
        if (it == directories_.end())
            return nullptr;
        listing = it->second.listing;
        next = it->second.next;
    }
    // The list is rebuilt outside the lock on each call, so a camera plugged in or unplugged
    // between reads shifts the entries that follow.
    const std::vector<Entry> entries = ExtraEntries(listing);
    std::lock_guard hold(lock_);
    DirectoryState& state = directories_[directory];
    if (next >= entries.size())
        return nullptr;
    state.next = next + 1;
    dirent& entry = state.entry;
    std::memset(&entry, 0, sizeof entry);
    // The 0x200000 offset keeps these inodes apart from those of nodes and links.
    entry.d_ino = kFirstInode + 0x200000 + next;
    entry.d_off = off_t(next + 1);
    entry.d_reclen = sizeof entry;
    entry.d_type = entries[next].type;
    // Copies at most one byte less than the field, so the last byte keeps the zero from the
    // memset.
    std::strncpy(entry.d_name, entries[next].name.c_str(), sizeof entry.d_name - 1);
    return &entry;
}

void Emulator::ForgetDirectory(DIR* directory) {
    std::lock_guard hold(lock_);
    directories_.erase(directory);
}

} // namespace v4l2_emulator
