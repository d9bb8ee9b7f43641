// inotify on the folders the emulator adds to: the state folder's plug and unplug files become the
// events of the nodes and links that come and go, on the watches the program put on /dev,
// /dev/v4l, /dev/v4l/by-id and /dev/v4l/by-path.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/testing/v4l2_emulator/emulator.h"
#include "platform/testing/v4l2_emulator/real_calls.h"

namespace v4l2_emulator {
namespace {

// Only entries appearing in or leaving the state folder matter. A created or moved-in unplug file
// means unplugged; a deleted or moved-out one means plugged back.
constexpr uint32_t kStateEvents = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM;
constexpr const char* kUnpluggedSuffix = ".unplugged";

// One event as read gives it: the header, then the name padded with NULs to a multiple of the
// header's alignment.
std::string EventBytes(int watch, uint32_t mask, const std::string& name) {
    inotify_event header {};
    header.wd = watch;
    header.mask = mask;
    // With 4-byte alignment, "video4" plus its NUL is 7 bytes, padded to 8. len is then 8 and 2
    // NULs follow the name.
    const size_t padded = (name.size() + 1 + alignof(inotify_event) - 1) / alignof(inotify_event)
        * alignof(inotify_event);
    header.len = uint32_t(padded);
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += name;
    // At least one NUL always follows the name, because padded exceeds its length.
    bytes.append(padded - name.size(), '\0');
    return bytes;
}

// The capture node number of an unplug file's name ("video4.unplugged"), or -1.
int UnpluggedNode(const char* name) {
    const size_t length = std::strlen(name);
    const size_t suffix = std::strlen(kUnpluggedSuffix);
    // The name must be longer than "video" plus the suffix, so "video.unplugged", with no digits,
    // gives -1.
    if (length <= 5 + suffix || std::strncmp(name, "video", 5) != 0
        || std::strcmp(name + length - suffix, kUnpluggedSuffix) != 0)
        return -1;
    const std::string digits(name + 5, length - 5 - suffix);
    // At most six digits, so stoi cannot overflow. "video4.unplugged" gives 4, and
    // "videoX.unplugged" gives -1.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6)
        return -1;
    return std::stoi(digits);
}

// index0 names the capture node's link, index1 the metadata node's.
std::string LinkName(const std::string& stem, bool metadata) {
    return stem + (metadata ? "-video-index1" : "-video-index0");
}

} // namespace

std::optional<int> Emulator::AddWatch(int inotify, const char* rawPath, uint32_t mask) {
    // Normalised so that "/dev//v4l" and "/dev/v4l/" match a listing. lexically_normal keeps a
    // trailing slash, hence the loop.
    std::string path = std::filesystem::path(rawPath).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const Listing listing = ListingOf(path);
    // Unlisted folders, and any process with no cameras, get the real inotify_add_watch.
    if (listing == Listing::None || cameras_.empty())
        return std::nullopt;
    // Real folders are watched as they are, so the kernel's own events on them still arrive. /dev
    // always counts as real.
    const bool real = listing == Listing::Dev || (listing == Listing::V4l && realV4lFolder_)
        || (listing == Listing::ByPath && realByPathFolder_)
        || (listing == Listing::ById && realByIdFolder_);
    // A folder that exists only here is watched through a stand-in of its own, so that its watch
    // differs from every other.
    const std::string standIn = stateFolder_ + "/watched-" + std::to_string(int(listing));
    if (!real)
        mkdir(standIn.c_str(), 0700);
    const int watch
        = Real().inotify_add_watch(inotify, real ? path.c_str() : standIn.c_str(), mask);
    if (watch < 0)
        return -errno;
    // Added on every call. inotify gives the same watch number for the same folder, so one
    // instance holds one state watch. Its failure is not returned.
    const int stateWatch = Real().inotify_add_watch(inotify, stateFolder_.c_str(), kStateEvents);
    std::lock_guard hold(lock_);
    // watchCount_ counts inotify instances, not watches.
    auto [entry, added] = watches_.try_emplace(inotify);
    if (added)
        ++watchCount_;
    entry->second.stateWatch = stateWatch;
    entry->second.folders[watch] = { listing, mask };
    if (!real)
        entry->second.madeUp.insert(watch);
    return watch;
}

// No bytes when no camera has that capture number.
std::string Emulator::NodeEvents(const Watches& watches, int number, bool gone) const {
    const auto camera = std::find_if(cameras_.begin(), cameras_.end(),
        [&](const std::shared_ptr<EmulatedCamera>& one) { return one->CaptureNumber() == number; });
    if (camera == cameras_.end())
        return {};
    const CameraConfig& config = (*camera)->Config();
    // Two cameras may share a by-id link, which stays while either is there.
    const bool linkShared = std::any_of(cameras_.begin(), cameras_.end(), [&](const auto& other) {
        return other != *camera && !config.byId.empty() && other->Config().byId == config.byId
            && other->IsPresent();
    });
    const uint32_t event = gone ? IN_DELETE : IN_CREATE;
    std::string bytes;
    for (const auto& [watch, folder] : watches.folders) {
        // A folder whose mask did not ask for this kind of event gets nothing.
        if (!(folder.second & event))
            continue;
        std::vector<std::string> names;
        // /dev sees both node names, for example video4 and video5 for a camera whose metadata
        // node is 5.
        if (folder.first == Listing::Dev) {
            names = { "video" + std::to_string((*camera)->CaptureNumber()),
                "video" + std::to_string((*camera)->MetadataNumber()) };
        } else if (folder.first == Listing::ById && !config.byId.empty() && !linkShared) {
            names = { LinkName(config.byId, false), LinkName(config.byId, true) };
        } else if (folder.first == Listing::ByPath && !config.byPath.empty()) {
            names = { LinkName(config.byPath, false), LinkName(config.byPath, true) };
        }
        for (const std::string& name : names)
            bytes += EventBytes(watch, event, name);
    }
    return bytes;
}

std::string Emulator::TranslateEvents(Watches& watches, const char* events, size_t length) const {
    std::string bytes;
    // Walks whole events only. A tail shorter than a header ends the loop.
    for (size_t at = 0; at + sizeof(inotify_event) <= length;) {
        inotify_event header;
        std::memcpy(&header, events + at, sizeof header);
        const size_t size = sizeof header + header.len;
        const char* name = header.len ? events + at + sizeof header : "";
        if (header.wd == watches.stateWatch) {
            const int number = UnpluggedNode(name);
            // IN_ISDIR keeps a directory named like an unplug file from counting.
            if (number >= 0 && !(header.mask & IN_ISDIR)) {
                const bool gone = (header.mask & (IN_CREATE | IN_MOVED_TO)) != 0;
                bytes += NodeEvents(watches, number, gone);
            }
        } else if (!watches.madeUp.count(header.wd)) {
            bytes.append(events + at, size);
        }
        at += size;
    }
    return bytes;
}

std::optional<ssize_t> Emulator::ReadEvents(int inotify, void* buffer, size_t size) {
    for (;;) {
        std::unique_lock hold(lock_);
        auto found = watches_.find(inotify);
        if (found == watches_.end())
            return std::nullopt;
        std::string& pending = found->second.pending;
        if (!pending.empty()) {
            // Whole events only, as the kernel gives them.
            size_t taken = 0;
            // Takes as many whole events as fit. With two 24-byte events pending and a 30-byte
            // buffer, 24 bytes are returned and 24 stay.
            while (taken + sizeof(inotify_event) <= pending.size()) {
                inotify_event header;
                std::memcpy(&header, pending.data() + taken, sizeof header);
                if (taken + sizeof header + header.len > size)
                    break;
                taken += sizeof header + header.len;
            }
            // A buffer too small for the first event gets EINVAL, as the kernel's inotify read
            // does.
            if (taken == 0)
                return -EINVAL;
            std::memcpy(buffer, pending.data(), taken);
            pending.erase(0, taken);
            return ssize_t(taken);
        }
        // The lock is released around the real read, which may block.
        hold.unlock();
        // Each event read may stand for several: a smaller read leaves room for them.
        const size_t room = std::max(size / 8, sizeof(inotify_event) + NAME_MAX + 1);
        std::string events(room, '\0');
        const ssize_t length = Real().read(inotify, events.data(), events.size());
        if (length <= 0)
            return length < 0 ? -errno : length;
        hold.lock();
        // Looked up again, because the instance's entry may have changed while unlocked.
        found = watches_.find(inotify);
        if (found == watches_.end())
            return std::nullopt;
        found->second.pending += TranslateEvents(found->second, events.data(), size_t(length));
        // When everything read was dropped, a non-blocking descriptor gets EAGAIN and a blocking
        // one reads again.
        if (found->second.pending.empty() && (Real().fcntl(inotify, F_GETFL) & O_NONBLOCK))
            return -EAGAIN;
    }
}

} // namespace v4l2_emulator
