// One emulated UVC camera as the whole machine sees it: its configuration, its two nodes
// (capture /dev/video<2n>, metadata /dev/video<2n+1>), the format the driver is set to, and the
// state that every process emulating it shares through files in the state folder: whether it is
// plugged in (no file <capture node name>.unplugged) and which open file streams it (an open-file
// lock on <capture node name>.lock).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/testing/v4l2_emulator/camera_config.h"
#include "platform/testing/v4l2_emulator/camera_controls.h"
#include "platform/testing/v4l2_emulator/picture.h"

namespace v4l2_emulator {

class OpenNode;

// The driver's format: a pixel format, a size, and a time per frame.
struct CurrentFormat {
    uint32_t fourcc = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    Interval interval;
};

// Distinct pictures a camera cycles through.
constexpr uint32_t kFramesInCycle = 8;

// The frames a camera sends in one format and size, each made when first sent and served in turn.
struct FrameSet {
    std::vector<std::shared_ptr<const Bytes>> frames;
};

class EmulatedCamera {
public:
    EmulatedCamera(CameraConfig config, int index, std::string stateFolder);

    const CameraConfig& Config() const { return config_; }
    int CaptureNumber() const { return index_ * 2; }
    int MetadataNumber() const { return index_ * 2 + 1; }

    // Whether the camera is plugged in now (another process may have unplugged it). A camera seen
    // unplugged and then plugged in again is back at its controls' defaults.
    bool IsPresent() const;

    CurrentFormat Current() const;
    void SetCurrent(const CurrentFormat& format);

    // The camera's controls and their values now.
    std::vector<EmulatedControl> Controls() const;
    // Sets control `id`: 0, or -EINVAL (no such control), -ERANGE (out of its range) or -EACCES
    // (inactive: its automatic partner is on). `apply` false only checks.
    int SetControl(uint32_t id, int32_t value, bool apply);

    // Open files of this camera in this process that subscribed to control events: each is told
    // the changes another open file makes (TellControlChanges).
    void AddListener(OpenNode* file);
    void RemoveListener(OpenNode* file);
    // Tells every listener the changes of value and flags between `before` and the controls now,
    // as made by `changer`.
    void TellControlChanges(const OpenNode* changer, const std::vector<EmulatedControl>& before);

    // Frame `sequence` of the format and size with the controls' picture, made on first use: a
    // control that changes the picture costs one frame's making per frame sent, not a whole cycle.
    std::shared_ptr<const Bytes> Frame(
        uint32_t fourcc, uint32_t width, uint32_t height, uint32_t sequence);

    // Counts one frame made, in any stream of this camera; its number, from 1.
    uint32_t CountFrame() { return ++framesMade_; }

    // Takes the right to stream the camera: an open descriptor of the lock file that holds the
    // lock, or -1 when another open file (in any process) holds it.
    int TakeStreamingLock() const;

private:
    CameraConfig config_;
    int index_;
    std::string unpluggedFile_;
    std::string lockFile_;
    mutable std::mutex lock_;
    CurrentFormat current_;
    std::atomic<uint32_t> framesMade_ { 0 };
    mutable std::atomic<bool> unpluggedSeen_ { false };
    mutable std::vector<EmulatedControl> controls_ = UvcControls();
    PictureSettings framesPicture_; // the picture the frames in frames_ were made with
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, FrameSet> frames_;
    std::mutex listenersLock_;
    std::vector<OpenNode*> listeners_;
};

// The size in bytes of the largest frame at width x height, as the driver reports it: a UVC camera
// reports its largest compressed frame, and this one never sends more than a raw frame.
uint32_t FrameBytes(uint32_t width, uint32_t height);

} // namespace v4l2_emulator
