/*
 * Keeps a process-wide set of held camera identities behind one mutex. TryTake gives a hold the
 * identity only when inserting it is new. Drop erases it when the hold is destroyed or assigned
 * over. A move empties its source, so each identity is erased once.
 */
#include "platform/media/gst/device_hold.h"

#include <mutex>
#include <set>
#include <utility>

namespace platform::media::gst {
namespace {

struct HeldCameras {
    std::mutex lock;
    std::set<std::string> identities;
};

HeldCameras& Held() {
    static HeldCameras held;
    return held;
}

} // namespace

DeviceHold DeviceHold::TryTake(const std::string& identity) {
    HeldCameras& held = Held();
    std::lock_guard guard(held.lock);
    DeviceHold hold;
    // An empty identity is never held. Example: TryTake("cam") twice gives a held hold, then an
    // empty one.
    if (!identity.empty() && held.identities.insert(identity).second)
        hold.identity_ = identity;
    return hold;
}

bool DeviceHold::IsHeld(const std::string& identity) {
    HeldCameras& held = Held();
    std::lock_guard guard(held.lock);
    return held.identities.count(identity) != 0;
}

DeviceHold::DeviceHold(DeviceHold&& other) noexcept
    : identity_(std::exchange(other.identity_, {})) { }

// Drop comes first, so assigning over a live hold frees its camera.
DeviceHold& DeviceHold::operator=(DeviceHold&& other) noexcept {
    if (this != &other) {
        Drop();
        identity_ = std::exchange(other.identity_, {});
    }
    return *this;
}

DeviceHold::~DeviceHold() {
    Drop();
}

void DeviceHold::Drop() {
    // Empty means moved-from or never taken: nothing to erase.
    if (identity_.empty())
        return;
    HeldCameras& held = Held();
    std::lock_guard guard(held.lock);
    held.identities.erase(identity_);
    identity_.clear();
}

} // namespace platform::media::gst
