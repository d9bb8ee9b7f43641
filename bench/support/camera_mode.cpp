/*
 * Reads the benchmark's camera environment variables and builds the gst-launch text for the
 * camera, the preview conversion and the reference display.
 */
#include "bench/support/camera_mode.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace bench {
namespace {

// The test source's properties for `pattern`: a pattern name, or one of the solid colours the
// virtual cameras know by name.
std::string PatternProperties(const std::string& pattern) {
    static const std::array<std::pair<const char*, const char*>, 5> colours { {
        { "red", "0xFFFF0000" },
        { "green", "0xFF00FF00" },
        { "blue", "0xFF0000FF" },
        { "white", "0xFFFFFFFF" },
        { "black", "0xFF000000" },
    } };
    // A listed colour name gives solid-color with that ARGB; any other name is passed on as a
    // pattern, so "smpte" gives "pattern=smpte".
    for (const auto& [name, argb] : colours) {
        if (pattern == name)
            return std::string("pattern=solid-color foreground-color=") + argb;
    }
    return "pattern=" + pattern;
}

} // namespace

bool UsesEmulatedV4l2Camera() {
    const char* cameras = std::getenv("CAMLARK_EMULATED_V4L2");
    // True only when the variable is set and non-empty.
    return cameras && *cameras;
}

std::string PipeWireCameraNode() {
    const char* node = std::getenv("CAMLARK_BENCH_PIPEWIRE_NODE");
    return node ? node : "";
}

bool PipeWireCameraStamped() {
    const char* stamped = std::getenv("CAMLARK_BENCH_PIPEWIRE_STAMPED");
    // Only exactly "1" counts.
    return stamped && std::string(stamped) == "1";
}

std::string SourceDescription(const CameraMode& mode) {
    const std::string size = "width=" + std::to_string(mode.width) + ",height="
        + std::to_string(mode.height) + ",framerate=" + std::to_string(mode.fps) + "/1";
    // A PipeWire node wins over the emulated V4L2 camera, which in turn wins over the test source.
    if (!PipeWireCameraNode().empty())
        return "pipewiresrc name=camera target-object=" + PipeWireCameraNode()
            + " ! video/x-raw,format=" + mode.format + "," + size;
    if (UsesEmulatedV4l2Camera())
        return "v4l2src name=camera device=/dev/video0 ! image/jpeg," + size;
    bool mjpeg = mode.format == "MJPEG";
    // A virtual MJPEG camera draws RGB for its encoder, as Camlark's own virtual camera does.
    std::string format = mjpeg ? "RGB" : mode.format == "RGB24" ? "BGR" : mode.format;
    // With the defaults: "videotestsrc name=camera is-live=true pattern=smpte !
    // video/x-raw,format=YUY2,width=1920,height=1080,framerate=30/1".
    return "videotestsrc name=camera is-live=true " + PatternProperties(mode.pattern)
        + " ! video/x-raw,format=" + format + "," + size + (mjpeg ? " ! jpegenc" : "");
}

std::string PreviewConversion(const CameraMode& mode) {
    // Only MJPEG needs decoding before the conversion.
    return std::string(mode.format == "MJPEG" ? "jpegdec ! " : "")
        + "videoconvert ! video/x-raw,format=BGR ! videoflip method=vertical-flip";
}

std::string ReferenceDisplay(const CameraMode& mode) {
    return std::string(mode.format == "MJPEG" ? "jpegdec ! " : "")
        + "videoconvert ! ximagesink name=display";
}

} // namespace bench
