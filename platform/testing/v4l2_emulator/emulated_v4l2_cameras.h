// The test seam's hold on the emulated V4L2 cameras: a test that runs with the emulator preloaded
// names its cameras, unplugs and replugs them, and makes another process stream one. (What the
// preloaded library itself keeps of one camera is its EmulatedCamera, emulated_camera.h.)
#pragma once

#include <string>
#include <sys/types.h>

namespace platform::testing {

// Whether the emulator library is preloaded into this process.
bool IsV4l2EmulatorLoaded();

// The emulated cameras of this process while it lives: `cameras` as CAMLARK_EMULATED_V4L2 reads it,
// with a new state folder of their own. Everything the process opens under /dev from then on sees
// them; when it goes, the variables are cleared, the state folder removed and a process holding a
// camera ended.
class EmulatedV4l2Cameras {
public:
    explicit EmulatedV4l2Cameras(const std::string& cameras);
    ~EmulatedV4l2Cameras();
    EmulatedV4l2Cameras(const EmulatedV4l2Cameras&) = delete;
    EmulatedV4l2Cameras& operator=(const EmulatedV4l2Cameras&) = delete;

    // Unplugs the camera whose capture node is /dev/video<captureNode>, for every process.
    void Unplug(int captureNode);
    void Replug(int captureNode);

    // Starts another process that streams `node` and returns once it does; false (and no process)
    // when it cannot.
    bool StreamInAnotherProcess(const std::string& node);
    // Ends that process; the camera is free again.
    void EndOtherProcess();

private:
    std::string StateFile(int captureNode) const;

    std::string stateFolder_;
    pid_t other_ = -1;
    int otherInput_ = -1;
};

} // namespace platform::testing
