// The cameras the device enumerator lists: the machine's V4L2 capture devices and PipeWire's
// cameras, then the virtual cameras. Pure description; a media backend turns one into its own
// source.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform::media {

// A camera's delivered mode: the format it sends, its size and its rate.
struct CaptureMode {
    std::string format = "YUY2"; // a format's name in the table of pixel_formats.h
    int width = 640;
    int height = 480;
    int fpsNumerator = 30;
    int fpsDenominator = 1;
    bool operator==(const CaptureMode&) const = default;
};

struct CameraDescription {
    enum class Kind { V4l2, Virtual, PipeWire };
    Kind kind = Kind::Virtual;
    // The three properties; nothing where the camera lacks one.
    std::optional<std::string> friendlyName;
    std::optional<std::string> description;
    std::optional<std::string> devicePath;
    // A key that stays the same for the same camera (its node, or "virtual:<n>:<name>"); the hold
    // that lets one graph at a time use a camera is taken on it.
    std::string identity;
    std::string node; // V4L2: /dev/videoN; PipeWire: the node's object.serial
    // PipeWire: the V4L2 node the PipeWire node reads (api.v4l2.path, or object.path "v4l2:..."),
    // empty when it reads none.
    std::string v4l2Node;
    // V4L2: the /dev/v4l/by-id link (vendor, product, serial) that points at the node; the
    // property store's "ById".
    std::optional<std::string> byId;
    // PipeWire: the node's name (node.name), which stays the same from run to run; the property
    // store's "PipeWireNode".
    std::optional<std::string> pipeWireName;
    CaptureMode mode;
    // Virtual: the modes it offers (its `modes=` list), the first of them its mode at start;
    // PipeWire: the modes of the node's formats. Empty when it offers only `mode`.
    std::vector<CaptureMode> modes;
    std::string pattern = "smpte"; // virtual: a videotestsrc pattern name or a solid colour
    bool rgbPath = true; // false: delivers a format that cannot be converted to RGB
    // Without an RGB path: the V4L2 code of the format it delivers (a Bayer order, another one),
    // 0 when it names none.
    uint32_t unshowableFourCc = 0;
    bool accessDenied = false; // V4L2: the user may not open the node (EACCES)
    bool bindToObjectFails = false;
    bool bindToStorageFails = false;
};

// Parses CAMLARK_VIRTUAL_CAMERAS: entries split by ';', fields by ',', each key=value: name
// (required), description, size (WxH), fps, pattern, format (YUY2, RGB24, MJPEG), modes (a list of
// FORMAT:WxH@fps split by ',', FORMAT a format name or its V4L2 code (MJPG, YUYV); instead of size,
// fps and format). A malformed entry is reported on `errors` and skipped, as is an empty entry
// (silently). Defaults: 640x480, 30 fps, pattern smpte, format YUY2, description "Camlark virtual
// camera". With <index> the camera's position among those accepted, from 0: DevicePath
// "virtual:<index>", identity "virtual:<index>:<name>".
std::vector<CameraDescription> ParseVirtualCameras(
    const std::string& entries, std::ostream& errors);

// While `cameras` holds a list, CurrentCameras returns exactly that list; nothing goes back to the
// machine's cameras and the environment variable.
void SetCameraOverride(std::optional<std::vector<CameraDescription>> cameras);

// The cameras a media backend finds beyond V4L2 (PipeWire's camera nodes), none when no daemon
// runs; and, when they may not be used (the camera portal refused them), why.
struct ListedCameras {
    std::vector<CameraDescription> cameras;
    std::u16string refusal;
};
using CameraLister = ListedCameras (*)();
// The media backend sets the lister of PipeWire's cameras when the program starts.
void SetPipeWireCameraLister(CameraLister lister);

// Every camera the enumerator lists now: the test seam's list when one is set, else the V4L2 and
// PipeWire cameras as CAMLARK_CAMERA_PATH picks their paths (camera_paths.h), followed by those of
// CAMLARK_VIRTUAL_CAMERAS.
// Each camera is in the mode last chosen for it (camera_modes.h) when it still offers that mode.
// Where `refusal` is given, it receives why a lister's cameras are left out, empty when none are.
std::vector<CameraDescription> CurrentCameras(std::u16string* refusal = nullptr);

} // namespace platform::media
