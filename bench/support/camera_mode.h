// The camera both sides of a benchmark use, and its gst-launch description.
#pragma once

#include <string>

namespace bench {

// What the virtual camera delivers; both sides are given the same.
struct CameraMode {
    int width = 1920;
    int height = 1080;
    int fps = 30;
    std::string pattern = "smpte";
    std::string format = "YUY2";
};

// Whether the camera is the emulated V4L2 camera /dev/video0 (CAMLARK_EMULATED_V4L2 is set, and
// the emulator preloaded) rather than a virtual one.
bool UsesEmulatedV4l2Camera();

// The PipeWire camera node the sides read (CAMLARK_BENCH_PIPEWIRE_NODE), empty for none: then
// Camlark lists the machine's cameras (PipeWire's) and the bare side reads the node through
// pipewiresrc.
std::string PipeWireCameraNode();
// Whether the PipeWire camera node's producer stamps each frame's capture time into it
// (CAMLARK_BENCH_PIPEWIRE_STAMPED=1): the sides then read the stamps as the frames' times.
bool PipeWireCameraStamped();

// "videotestsrc name=camera is-live=true ... ! video/x-raw,format=...,width=...": the camera. An
// MJPEG camera's raw frames are compressed after the source; RGB24 frames are BGR in memory. The
// emulated V4L2 camera is "v4l2src name=camera device=/dev/video0 ! image/jpeg,width=...".
std::string SourceDescription(const CameraMode& mode);
// The preview's work after the camera: one conversion to bottom-up 24-bit BGR (after decoding,
// for an MJPEG camera).
std::string PreviewConversion(const CameraMode& mode);
// What a user would run instead to watch the camera on an X server: the decoding an MJPEG camera
// needs, videoconvert and "ximagesink name=display", synchronised as it is by default.
std::string ReferenceDisplay(const CameraMode& mode);

} // namespace bench
