// Virtual cameras for tests, with options the CAMLARK_VIRTUAL_CAMERAS variable does not offer.
#pragma once

#include "platform/testing/seam_only.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/testing/render_statistics.h"

namespace platform::testing {

struct VirtualCamera {
    std::string name; // "FriendlyName"
    std::optional<std::string> description; // "Description"; nothing: the property is missing
    std::optional<std::string> devicePath; // "DevicePath"; nothing: a generated virtual path
    bool hasFriendlyName = true; // false: "FriendlyName" is missing
    int width = 640;
    int height = 480;
    int fps = 30;
    std::string pattern = "smpte"; // a test pattern name, or red, green, blue, white, black
    std::string format = "YUY2"; // YUY2, RGB24 or MJPEG
    // The modes it offers, as CAMLARK_VIRTUAL_CAMERAS's modes= ("MJPG:1920x1080@30,..."); the
    // first is its mode at start, in place of format, size and fps. Empty: it offers only those.
    std::string modes;
    bool rgbPath = true; // false: it delivers a format the grabber cannot convert
    bool bindToObjectFails = false;
    bool bindToStorageFails = false;
};

// Replaces the camera list: while set, the enumerator lists exactly these (no V4L2 devices, no
// CAMLARK_VIRTUAL_CAMERAS). Takes effect for enumerators created afterwards.
void SetVirtualCameras(std::vector<VirtualCamera> cameras);
// Back to the machine's cameras and the environment variable.
void ResetCameras();

// Whether a filter of camera `name` is alive (the device is held).
bool IsCameraHeld(const std::string& name);

// Makes the live camera `name` fail while it runs, as an unplugged one does: its source posts an
// error saying `reason` on the graph's bus and delivers no frame any more. False when no filter
// of that camera is alive.
bool FailCamera(const std::string& name, const std::string& reason);

} // namespace platform::testing
