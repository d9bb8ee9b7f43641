/*
 * Holds the process-wide microphone sources, a test override list and a lister set by a media
 * backend, under one lock. CurrentMicrophones copies what it needs while holding the lock, calls
 * the lister with the lock released, and then appends virtual microphones parsed from the
 * environment. DefaultMicrophone matches a camera to a microphone by comparing the USB devices
 * that UsbDeviceOf derives.
 */
#include "platform/media/microphone_list.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>

namespace platform::media {
namespace {

std::mutex listLock;
std::optional<std::vector<MicrophoneDescription>> microphoneOverride;
MicrophoneLister machineLister = nullptr;

} // namespace

void SetMicrophoneOverride(std::optional<std::vector<MicrophoneDescription>> microphones) {
    const std::lock_guard<std::mutex> hold(listLock);
    microphoneOverride = std::move(microphones);
}

void SetMicrophoneLister(MicrophoneLister lister) {
    const std::lock_guard<std::mutex> hold(listLock);
    machineLister = lister;
}

std::vector<MicrophoneDescription> CurrentMicrophones() {
    // The lister is copied out so it runs without the lock, and a slow lister does not block the
    // setters.
    MicrophoneLister lister = nullptr;
    {
        const std::lock_guard<std::mutex> hold(listLock);
        if (microphoneOverride)
            return *microphoneOverride;
        lister = machineLister;
    }
    std::vector<MicrophoneDescription> microphones;
    if (lister)
        microphones = lister();
    // Parsed again on every call; malformed entries are reported on standard error and skipped.
    if (const char* entries = std::getenv("CAMLARK_VIRTUAL_MICROPHONES")) {
        for (MicrophoneDescription& mic : ParseVirtualMicrophones(entries, std::cerr))
            microphones.push_back(std::move(mic));
    }
    return microphones;
}

std::string UsbDeviceOf(const std::string& path) {
    // Only the last path component is used. With no '/', rfind gives npos, and npos + 1 wraps to
    // 0, so the whole string is kept.
    std::string name = path.substr(path.rfind('/') + 1);
    const size_t usb = name.find("-usb-");
    if (usb == std::string::npos)
        return {};
    // "pci-0000:00:14.0-usb-0:2:1.0-video-index0": the port is "0:2", the interface "1.0".
    const size_t end = name.find('-', usb + 5);
    std::string device = name.substr(0, end);
    const std::string port = device.substr(usb + 5);
    // A port with two colons ends with an interface, which is cut off, so "0:2:1.0" becomes "0:2".
    // A bus path that already has no interface keeps its port.
    if (std::count(port.begin(), port.end(), ':') >= 2)
        device.erase(device.rfind(':'));
    return device;
}

std::optional<size_t> DefaultMicrophone(
    const std::vector<MicrophoneDescription>& microphones, const std::string& cameraPath) {
    const std::string camera = UsbDeviceOf(cameraPath);
    // The microphone on the camera's own USB device wins over the desktop default; a camera path
    // on no USB device skips this loop.
    for (size_t i = 0; !camera.empty() && i < microphones.size(); ++i) {
        if (UsbDeviceOf(microphones[i].busPath) == camera)
            return i;
    }
    for (size_t i = 0; i < microphones.size(); ++i) {
        if (microphones[i].isDefault)
            return i;
    }
    return std::nullopt;
}

} // namespace platform::media
