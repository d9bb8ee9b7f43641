// The cameras an emulated V4L2 machine offers, read from CAMLARK_EMULATED_V4L2. Pure parsing; the
// emulator turns each camera into a capture node and a metadata node.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace v4l2_emulator {

// A time per frame: numerator/denominator seconds.
struct Interval {
    uint32_t numerator = 1;
    uint32_t denominator = 30;
    bool operator==(const Interval&) const = default;
};

// One discrete size of a format, with its frame intervals, shortest first.
struct FrameSize {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Interval> intervals;
};

struct PixelFormat {
    uint32_t fourcc = 0;
    std::vector<FrameSize> sizes;
};

struct CameraConfig {
    std::string card;
    std::string driver = "uvcvideo";
    std::string busInfo; // default usb-0000:00:14.0-<n>, n counted from 1
    std::string byPath; // the by-path link's stem; empty: no link. Default
                        // pci-0000:00:14.0-usb-0:<n>:1.0
    std::string byId; // the by-id link's stem (usb-<vendor>_<product>_<serial>); empty: no link
    std::string serial; // the USB device's serial number; empty: it has none
    std::vector<PixelFormat> formats;
    uint32_t currentFourcc = 0; // the driver's format at power-on
    uint32_t currentWidth = 0;
    uint32_t currentHeight = 0;
    std::optional<uint32_t> colour; // 0xRRGGBB: a solid picture; nothing: colour bars
    uint32_t corruptEvery = 0; // every n-th MJPEG frame is truncated or damaged; 0: never
    uint32_t brokenEvery = 0; // every n-th frame comes back flagged as an error; 0: never
    uint32_t failEvery = 0; // every n-th dequeue fails with EIO; 0: never
    uint32_t failFrom = 0; // from the camera's n-th frame on, counted over all its streams, every
                           // dequeue fails with EIO: a camera that breaks; 0: never
    std::string group = "video"; // the group that owns the nodes
    bool denied = false; // opening a node fails with EACCES, as for a user outside the group
    bool controls = true; // false (controls=none): the camera offers no controls
    // Modes the camera lists but stalls on when set to them: S_FMT fails with EIO, as a UVC camera
    // that stalls its probe control does.
    std::vector<std::pair<uint32_t, FrameSize>> refused;
};

// A fourcc from its four characters, as V4L2 names pixel formats.
constexpr uint32_t FourCc(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8
        | uint32_t(uint8_t(name[2])) << 16 | uint32_t(uint8_t(name[3])) << 24;
}

constexpr uint32_t kYuyv = FourCc("YUYV");
constexpr uint32_t kMjpeg = FourCc("MJPG");
constexpr uint32_t kBayerBggr = FourCc("BA81"); // listed only: the camera never streams it

// The modes a camera offers when its entry names none: those of a common 1080p UVC webcam.
constexpr const char* kDefaultYuyvModes = "640x480@30/15 1280x720@10/5 1920x1080@5";
constexpr const char* kDefaultMjpegModes = "640x480@30/15 1280x720@30/15 1920x1080@30/15";

// Parses the cameras: entries split by ';', fields by ',', each key=value. card (required),
// driver, bus, by-path ("none": no link), by-id (the stem of a /dev/v4l/by-id link; none by
// default; cameras with one stem share one link, as udev makes it), serial (the USB device's serial
// number, read from sysfs; none by default), yuyv and mjpeg (sizes split by blanks, each
// WxH@fps/fps..., "none": the format is not offered), current (YUYV:WxH or MJPG:WxH; default the
// first size of the first format), colour (RRGGBB), corrupt, broken, fail (every n-th frame),
// fail-from (every frame from the n-th on), refuse (YUYV:WxH or MJPG:WxH split by blanks: modes
// S_FMT fails on with EIO), group (the nodes' group, default video), denied (1: the nodes cannot be
// opened, EACCES), controls (uvc, the default, or none: a camera without controls). A malformed
// entry is reported on `errors` and skipped.
// bayer: the sizes of 8-bit Bayer BGGR, as for yuyv; none by default.
std::vector<CameraConfig> ParseCameras(const std::string& text, std::ostream& errors);

// The format of `config` with `fourcc`, or null.
const PixelFormat* FindFormat(const CameraConfig& config, uint32_t fourcc);

} // namespace v4l2_emulator
