// The modes a camera offers, the mode chosen for each camera, and the media types that describe a
// mode to the application. A V4L2 driver keeps the format it was set to; a chosen mode is kept
// here as well, so that the next graph of the camera is built in it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/media/camera_list.h"
#include "platform/media/media_types.h"

namespace platform::media {

// Every mode `camera` offers, in the driver's order: formats, their sizes, the rates of each size,
// fastest first. A range of sizes or rates is offered at its ends and at the common values inside
// it. A camera that tells nothing offers its own mode.
std::vector<CaptureMode> OfferedModes(const CameraDescription& camera);

// Why `camera` refuses `mode` when it is set to it, as the driver says; empty when it takes it.
// A V4L2 camera is set to it (and stays so); a virtual camera takes any mode it offers.
std::string RefusalOfMode(const CameraDescription& camera, const CaptureMode& mode);

// The mode the next graph of the camera `identity` is built in.
void KeepChosenMode(const std::string& identity, const CaptureMode& mode);
// Forgets every chosen mode.
void ForgetChosenModes();
// Puts each camera that has a chosen mode among its offered modes into it.
void ApplyChosenModes(std::vector<CameraDescription>& cameras);

// The media type of `mode`: video, a subtype of its format, a VIDEOINFOHEADER block
// (CoTaskMemAlloc) with its size, its time per frame and the format's fourcc (BI_RGB for RGB24).
AM_MEDIA_TYPE MediaTypeOfMode(const CaptureMode& mode);
// The mode a media type describes: format from its subtype, size and rate from its block.
std::optional<CaptureMode> ModeOfMediaType(const AM_MEDIA_TYPE& type);
// The V4L2 name of a media subtype's format: YUYV for YUY2, YU12 for I420, BGR3 for RGB24, MJPG,
// NV12...; empty for a subtype that names no format the layer takes.
std::string V4l2NameOfSubtype(const GUID& subtype);
// Whether `a` and `b` are one mode: the same format and size, rates within a thousandth.
bool IsSameMode(const CaptureMode& a, const CaptureMode& b);

} // namespace platform::media
