#include "platform/media/gst/pipewire_cameras.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/media/gst/camera_portal.h"
#include "platform/media/gst/gst_runtime.h"
#include "platform/media/gst/pipewire_connection.h"
#include "platform/media/gst/pipewire_node_watch.h"

namespace platform::media::gst {
namespace {

std::optional<std::string> Text(const GstStructure* properties, const char* key) {
    const char* value = gst_structure_get_string(properties, key);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// The V4L2 node a PipeWire node reads: PipeWire's V4L2 nodes name it in api.v4l2.path and in
// object.path as "v4l2:/dev/videoN".
std::string V4l2NodeOf(const GstStructure* properties) {
    if (std::optional<std::string> path = Text(properties, "api.v4l2.path"))
        return *path;
    constexpr const char* prefix = "v4l2:";
    std::optional<std::string> path = Text(properties, "object.path");
    if (path && path->rfind(prefix, 0) == 0)
        return path->substr(std::strlen(prefix));
    return {};
}

bool IsSerial(const std::string& text) {
    return !text.empty() && text.size() < 20
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The format of ours that `structure` (fixed) is, or nothing.
std::optional<std::string> FormatOf(const GstStructure* structure) {
    if (gst_structure_has_name(structure, "image/jpeg"))
        return "MJPEG";
    if (!gst_structure_has_name(structure, "video/x-raw"))
        return std::nullopt;
    const char* format = gst_structure_get_string(structure, "format");
    if (!format)
        return std::nullopt;
    if (std::strcmp(format, "BGR") == 0)
        return "RGB24";
    return std::string(format);
}

// The node's first format that fixes to a mode of ours, sizes and rates taken nearest to
// 1280x720 at 30 frames a second where the node offers a range.
std::optional<CaptureMode> ChooseMode(const GstCaps* caps) {
    if (!caps)
        return std::nullopt;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        CapsHandle one = CapsHandle::Adopt(gst_caps_copy_nth(caps, i));
        GstStructure* structure = gst_caps_get_structure(one.get(), 0);
        gst_structure_fixate_field_nearest_int(structure, "width", 1280);
        gst_structure_fixate_field_nearest_int(structure, "height", 720);
        gst_structure_fixate_field_nearest_fraction(structure, "framerate", 30, 1);
        one = CapsHandle::Adopt(gst_caps_fixate(one.Release()));
        structure = gst_caps_get_structure(one.get(), 0);
        CaptureMode mode;
        std::optional<std::string> format = FormatOf(structure);
        if (!format || !gst_structure_get_int(structure, "width", &mode.width)
            || !gst_structure_get_int(structure, "height", &mode.height)
            || !gst_structure_get_fraction(
                structure, "framerate", &mode.fpsNumerator, &mode.fpsDenominator)
            || mode.width <= 0 || mode.height <= 0 || mode.fpsNumerator <= 0)
            continue;
        mode.format = *format;
        return mode;
    }
    return std::nullopt;
}

} // namespace

std::optional<CameraDescription> DescribePipeWireNode(
    const GstStructure* properties, const GstCaps* caps) {
    if (!properties)
        return std::nullopt;
    if (Text(properties, "media.class") != "Video/Source"
        || Text(properties, "media.role") != "Camera")
        return std::nullopt;
    std::optional<std::string> name = Text(properties, "node.name");
    std::optional<std::string> serial = Text(properties, "object.serial");
    if (!name || !serial || !IsSerial(*serial))
        return std::nullopt;
    CameraDescription camera;
    camera.kind = CameraDescription::Kind::PipeWire;
    std::optional<std::string> description = Text(properties, "node.description");
    camera.friendlyName = description ? description : name;
    std::optional<std::string> path = Text(properties, "object.path");
    camera.description = path ? path : name;
    camera.devicePath = camera.description;
    camera.identity = "pipewire:" + *serial;
    camera.node = *serial;
    camera.v4l2Node = V4l2NodeOf(properties);
    if (std::optional<CaptureMode> mode = ChooseMode(caps))
        camera.mode = *mode;
    else
        camera.rgbPath = false;
    return camera;
}

std::vector<CameraDescription> ListPipeWireCameras() {
    std::vector<CameraDescription> cameras;
    if (!EnsureGstreamer())
        return cameras;
    ForEachPipeWireDevice([&](GstDevice* device) {
        GstStructure* properties = gst_device_get_properties(device);
        CapsHandle caps = CapsHandle::Adopt(gst_device_get_caps(device));
        if (std::optional<CameraDescription> camera = DescribePipeWireNode(properties, caps.get()))
            cameras.push_back(std::move(*camera));
        if (properties)
            gst_structure_free(properties);
    });
    // The provider keeps no order of its own; nodes in the order they were made stay put when
    // one comes or goes.
    std::stable_sort(cameras.begin(), cameras.end(),
        [](const auto& a, const auto& b) { return std::stoull(a.node) < std::stoull(b.node); });
    return cameras;
}

ElementHandle MakePipeWireSource(const CameraDescription& camera) {
    ElementHandle source = MakeElement("pipewiresrc");
    if (!source)
        return source;
    g_object_set(
        source.get(), "target-object", camera.node.c_str(), "client-name", "Camlark", nullptr);
    // Where the camera portal granted the cameras, only its remotes show them; the element's own
    // lives as long as the element.
    if (CameraPortal().kind == PortalAnswer::Kind::Granted) {
        const int remote = ConnectToPipeWire();
        if (remote >= 0) {
            g_object_set(source.get(), "fd", remote, nullptr);
            g_object_set_data_full(G_OBJECT(source.get()), "camlark-pipewire-remote",
                GINT_TO_POINTER(remote), [](gpointer fd) { close(GPOINTER_TO_INT(fd)); });
        }
    }
    WatchPipeWireNode(source.get(), camera.node);
    return source;
}

} // namespace platform::media::gst
