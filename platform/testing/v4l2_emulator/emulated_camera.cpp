/*
 * Models one emulated camera that every open node of it shares. Its current format and controls
 * sit under lock_, and its listeners under listenersLock_. A cache of generated frames is keyed by
 * format and size and kept only for the picture settings it was made with. Presence is read from a
 * marker file and the streaming lock is held on a lock file, both in the state folder and named
 * after CaptureNumber. TellControlChanges compares a snapshot taken before a change with the
 * controls after it.
 */
#include "platform/testing/v4l2_emulator/emulated_camera.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/testing/v4l2_emulator/open_node.h"
#include "platform/testing/v4l2_emulator/real_calls.h"

namespace v4l2_emulator {
namespace {

v4l2_event ControlEvent(const EmulatedControl& control, uint32_t flags, uint32_t changes) {
    v4l2_event event {};
    event.type = V4L2_EVENT_CTRL;
    event.id = control.id;
    event.u.ctrl.changes = changes;
    event.u.ctrl.type = control.type;
    event.u.ctrl.value = control.value;
    event.u.ctrl.flags = flags;
    event.u.ctrl.minimum = control.minimum;
    event.u.ctrl.maximum = control.maximum;
    event.u.ctrl.step = control.step;
    event.u.ctrl.default_value = control.defaultValue;
    // Stamped with the monotonic clock.
    clock_gettime(CLOCK_MONOTONIC, &event.timestamp);
    return event;
}

} // namespace

EmulatedCamera::EmulatedCamera(CameraConfig config, int index, std::string stateFolder)
    : config_(std::move(config)), index_(index) {
    // With controls=none the camera offers no controls, so SetControl answers -EINVAL for every
    // id.
    if (!config_.controls)
        controls_.clear();
    const std::string stem = stateFolder + "/video" + std::to_string(CaptureNumber());
    unpluggedFile_ = stem + ".unplugged";
    lockFile_ = stem + ".lock";
    // ParseEntry only accepts a current format the camera offers, so `format` is not null here.
    const PixelFormat* format = FindFormat(config_, config_.currentFourcc);
    current_ = { config_.currentFourcc, config_.currentWidth, config_.currentHeight, {} };
    // The current mode starts at its size's first interval, which is the fastest listed.
    for (const FrameSize& size : format->sizes) {
        if (size.width == current_.width && size.height == current_.height)
            current_.interval = size.intervals.front();
    }
}

// A camera plugged in again starts at its controls' defaults, as a new USB device does.
bool EmulatedCamera::IsPresent() const {
    // The camera counts as present while the unplugged marker file cannot be found.
    const bool present = Real().faccessat(AT_FDCWD, unpluggedFile_.c_str(), F_OK, 0) != 0;
    if (!present) {
        unpluggedSeen_ = true;
    } else if (unpluggedSeen_.exchange(false)) {
        std::lock_guard hold(lock_);
        for (EmulatedControl& control : controls_)
            control.value = control.defaultValue;
    }
    return present;
}

CurrentFormat EmulatedCamera::Current() const {
    std::lock_guard hold(lock_);
    return current_;
}

void EmulatedCamera::SetCurrent(const CurrentFormat& format) {
    std::lock_guard hold(lock_);
    current_ = format;
}

std::shared_ptr<const Bytes> EmulatedCamera::Frame(
    uint32_t fourcc, uint32_t width, uint32_t height, uint32_t sequence) {
    PictureSettings picture;
    std::shared_ptr<const Bytes>* slot = nullptr;
    // Frames repeat over kFramesInCycle steps: with a cycle of 30, sequence 31 reuses step 1's
    // frame.
    const int step = int(sequence % kFramesInCycle);
    {
        std::lock_guard hold(lock_);
        picture = PictureOf(controls_);
        if (!(picture == framesPicture_)) {
            // A change to brightness, contrast, saturation or gain empties the whole cache, for
            // every format and size.
            frames_.clear();
            framesPicture_ = picture;
        }
        FrameSet& set = frames_[{ fourcc, width, height }];
        set.frames.resize(kFramesInCycle);
        slot = &set.frames[size_t(step)];
        if (*slot)
            return *slot;
    }
    // Made without the lock held, so other callers are not blocked while the picture is drawn and
    // encoded.
    Bytes rgb = MakeRgbPicture(width, height, config_.colour, step, int(kFramesInCycle));
    AdjustPicture(rgb, picture);
    auto made = std::make_shared<const Bytes>(
        fourcc == kMjpeg ? EncodeJpeg(rgb, width, height) : ToYuyv(rgb, width, height));
    std::lock_guard hold(lock_);
    // Kept only while the picture is still the one it was made with.
    if (picture == framesPicture_) {
        FrameSet& set = frames_[{ fourcc, width, height }];
        set.frames.resize(kFramesInCycle);
        set.frames[size_t(step)] = made;
    }
    return made;
}

std::vector<EmulatedControl> EmulatedCamera::Controls() const {
    std::lock_guard hold(lock_);
    return controls_;
}

int EmulatedCamera::SetControl(uint32_t id, int32_t value, bool apply) {
    std::lock_guard hold(lock_);
    for (EmulatedControl& control : controls_) {
        if (control.id != id)
            continue;
        // A step of 5 from minimum 0 accepts 10 but refuses 7, since 7 % 5 is 2. The range is
        // checked before the inactive test, so a bad value gives -ERANGE even for an inactive
        // control.
        if (value < control.minimum || value > control.maximum
            || (control.step > 1 && (value - control.minimum) % control.step != 0))
            return -ERANGE;
        if (IsInactive(controls_, control))
            return -EACCES;
        // With apply false the value is only checked, and the same codes come back.
        if (apply)
            control.value = value;
        return 0;
    }
    return -EINVAL;
}

void EmulatedCamera::AddListener(OpenNode* file) {
    std::lock_guard hold(listenersLock_);
    if (std::find(listeners_.begin(), listeners_.end(), file) == listeners_.end())
        listeners_.push_back(file);
}

void EmulatedCamera::RemoveListener(OpenNode* file) {
    std::lock_guard hold(listenersLock_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), file), listeners_.end());
}

void EmulatedCamera::TellControlChanges(
    const OpenNode* changer, const std::vector<EmulatedControl>& before) {
    const std::vector<EmulatedControl> after = Controls();
    std::lock_guard hold(listenersLock_);
    // Controls are compared by position; the shown code never reorders controls_ after
    // construction. Turning auto white balance off gives it CH_VALUE and gives the temperature
    // CH_FLAGS.
    for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
        const uint32_t flags = FlagsOf(after, after[i]);
        uint32_t changes = 0;
        if (after[i].value != before[i].value)
            changes |= V4L2_EVENT_CTRL_CH_VALUE;
        if (flags != FlagsOf(before, before[i]))
            changes |= V4L2_EVENT_CTRL_CH_FLAGS;
        if (changes == 0)
            continue;
        const v4l2_event event = ControlEvent(after[i], flags, changes);
        for (OpenNode* listener : listeners_)
            listener->TellControl(event, listener == changer);
    }
}

int EmulatedCamera::TakeStreamingLock() const {
    const int fd = Real().open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // With l_start and l_len at zero, the lock covers the whole file however long it grows.
    struct flock whole { };
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // An open-file-description lock, taken without waiting, so a second open of the lock file
    // conflicts even inside the same process. The lock lasts while the returned fd stays open.
    if (Real().fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        Real().close(fd);
        return -1;
    }
    return fd;
}

uint32_t FrameBytes(uint32_t width, uint32_t height) {
    // Two bytes per pixel, as YUYV packs them: 640x480 needs 614400 bytes.
    return width * height * 2;
}

} // namespace v4l2_emulator
