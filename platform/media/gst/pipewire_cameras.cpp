#include "platform/media/gst/pipewire_cameras.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include <unistd.h>

#include "platform/media/camera_modes.h"
#include "platform/media/gst/camera_portal.h"
#include "platform/media/gst/camera_source.h"
#include "platform/media/gst/gst_runtime.h"
#include "platform/media/gst/pipewire_asker.h"
#include "platform/media/gst/pipewire_connection.h"
#include "platform/media/gst/pipewire_node_watch.h"
#include "platform/media/pixel_formats.h"
#include "platform/media/v4l2/v4l2_by_id.h"
#include "platform/media/v4l2/v4l2_modes.h"
#include "platform/media/v4l2/v4l2_ranges.h"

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
    const char* format = gst_structure_get_string(structure, "format");
    const PixelFormat* known
        = PixelFormatOfCaps(gst_structure_get_name(structure), format ? format : "");
    if (!known || !known->name)
        return std::nullopt;
    return known->name;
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

// A PipeWire node that takes any size or rate offers a range to the type's limits; past these
// no camera sends, and the range is taken to end at the common values.
constexpr int kWidestEnd = 8192;
constexpr int kFastestEnd = 1000;
constexpr std::pair<int, int> kLargestCommonSize { 3840, 2160 };
constexpr uint32_t kFastestCommonRate = 60;

// The sizes a structure offers: its one size, or those of its ranges.
std::vector<std::pair<int, int>> SizesOf(const GstStructure* structure) {
    int width = 0;
    int height = 0;
    if (gst_structure_get_int(structure, "width", &width)
        && gst_structure_get_int(structure, "height", &height))
        return { { width, height } };
    const GValue* widths = gst_structure_get_value(structure, "width");
    const GValue* heights = gst_structure_get_value(structure, "height");
    if (!widths || !heights || !GST_VALUE_HOLDS_INT_RANGE(widths)
        || !GST_VALUE_HOLDS_INT_RANGE(heights))
        return {};
    SizeRange range;
    range.minWidth = uint32_t(std::max(gst_value_get_int_range_min(widths), 1));
    range.maxWidth = uint32_t(gst_value_get_int_range_max(widths));
    range.stepWidth = uint32_t(gst_value_get_int_range_step(widths));
    range.minHeight = uint32_t(std::max(gst_value_get_int_range_min(heights), 1));
    range.maxHeight = uint32_t(gst_value_get_int_range_max(heights));
    range.stepHeight = uint32_t(gst_value_get_int_range_step(heights));
    if (range.maxWidth > kWidestEnd || range.maxHeight > kWidestEnd) {
        range.maxWidth = std::min(range.maxWidth, uint32_t(kLargestCommonSize.first));
        range.maxHeight = std::min(range.maxHeight, uint32_t(kLargestCommonSize.second));
    }
    if (range.minWidth > range.maxWidth || range.minHeight > range.maxHeight)
        return {};
    return SizesInRange(range);
}

FrameInterval IntervalOfRate(int numerator, int denominator) {
    return { uint32_t(denominator), uint32_t(numerator) };
}

// The rates a structure offers as times per frame, fastest first: its one rate, or those of its
// range.
std::vector<FrameInterval> IntervalsOf(const GstStructure* structure) {
    int numerator = 0;
    int denominator = 0;
    if (gst_structure_get_fraction(structure, "framerate", &numerator, &denominator))
        return { IntervalOfRate(numerator, denominator) };
    const GValue* rates = gst_structure_get_value(structure, "framerate");
    if (!rates || !GST_VALUE_HOLDS_FRACTION_RANGE(rates))
        return {};
    const GValue* slowest = gst_value_get_fraction_range_min(rates);
    const GValue* fastest = gst_value_get_fraction_range_max(rates);
    FrameInterval longest = IntervalOfRate(
        gst_value_get_fraction_numerator(slowest), gst_value_get_fraction_denominator(slowest));
    FrameInterval shortest = IntervalOfRate(
        gst_value_get_fraction_numerator(fastest), gst_value_get_fraction_denominator(fastest));
    if (!longest.IsKnown())
        longest = { 1, 1 };
    if (uint64_t { shortest.denominator } > uint64_t { shortest.numerator } * kFastestEnd)
        shortest = { 1, kFastestCommonRate };
    return IntervalsInRange(shortest, longest, {});
}

CaptureMode ModeAt(
    const std::string& format, const std::pair<int, int>& size, const FrameInterval& interval) {
    return { format, size.first, size.second, int(interval.denominator), int(interval.numerator) };
}

// Normalising takes the lists apart in an order of its own: the modes of a format, and of a size,
// go together again, in the order they were first seen.
void GroupByFormatAndSize(std::vector<CaptureMode>& modes) {
    using Size = std::tuple<std::string, int, int>;
    std::map<std::string, size_t> formats;
    std::map<Size, size_t> sizes;
    for (const CaptureMode& mode : modes) {
        formats.emplace(mode.format, formats.size());
        sizes.emplace(Size { mode.format, mode.width, mode.height }, sizes.size());
    }
    const auto rank = [&](const CaptureMode& mode) {
        return std::pair(
            formats.at(mode.format), sizes.at(Size { mode.format, mode.width, mode.height }));
    };
    std::stable_sort(modes.begin(), modes.end(),
        [&](const CaptureMode& a, const CaptureMode& b) { return rank(a) < rank(b); });
}

// Every mode of ours the node's formats offer, in the node's order: formats, their sizes, the
// rates of each size (a range's fastest first).
std::vector<CaptureMode> ModesOf(const GstCaps* caps) {
    std::vector<CaptureMode> modes;
    if (!caps)
        return modes;
    // One structure for each format of a list (and each value of any other list).
    CapsHandle each = CapsHandle::Adopt(gst_caps_normalize(gst_caps_copy(caps)));
    for (guint i = 0; i < gst_caps_get_size(each.get()); ++i) {
        const GstStructure* structure = gst_caps_get_structure(each.get(), i);
        std::optional<std::string> format = FormatOf(structure);
        if (!format)
            continue;
        const std::vector<FrameInterval> intervals = IntervalsOf(structure);
        for (const std::pair<int, int>& size : SizesOf(structure)) {
            for (const FrameInterval& interval : intervals) {
                CaptureMode mode = ModeAt(*format, size, interval);
                if (interval.IsKnown()
                    && std::none_of(modes.begin(), modes.end(),
                        [&](const CaptureMode& known) { return IsSameMode(known, mode); }))
                    modes.push_back(std::move(mode));
            }
        }
    }
    GroupByFormatAndSize(modes);
    return modes;
}

// The cameras of one listing, filled off the window thread; the lister reads them only once the
// listing has finished.
struct Listing {
    enum Step { Portal, Daemon };
    std::atomic<Step> waitingOn { Portal };
    bool refused = false;
    std::vector<CameraDescription> cameras;
};

// How long the window waits for the portal and the daemon. Either may hang (a stopped daemon,
// a portal that takes the request and never answers); the window may not.
constexpr std::chrono::seconds kAnswerDeadline { 1 };

void List(Listing& listing) {
    const PortalAnswer::Kind portal = CameraPortal().kind;
    listing.refused = portal == PortalAnswer::Kind::Refused;
    if (listing.refused || portal == PortalAnswer::Kind::Pending)
        return;
    listing.waitingOn = Listing::Daemon;
    ForEachPipeWireDevice([&](GstDevice* device) {
        GstStructure* properties = gst_device_get_properties(device);
        CapsHandle caps = CapsHandle::Adopt(gst_device_get_caps(device));
        if (std::optional<CameraDescription> camera = DescribePipeWireNode(properties, caps.get()))
            listing.cameras.push_back(std::move(*camera));
        if (properties)
            gst_structure_free(properties);
    });
    // The provider keeps no order of its own; nodes in the order they were made stay put when
    // one comes or goes.
    std::stable_sort(listing.cameras.begin(), listing.cameras.end(),
        [](const auto& a, const auto& b) { return std::stoull(a.node) < std::stoull(b.node); });
}

// Told once each time an answer fails to come: until the work that waits for it ends, the
// listings that follow return at once.
void TellLate(Listing::Step step) {
    if (step == Listing::Portal) {
        std::fprintf(stderr,
            "camlark: the camera portal does not answer; PipeWire's cameras are left out\n");
        return;
    }
    std::fprintf(stderr,
        "camlark: the PipeWire daemon at %s does not answer; its cameras are left out\n",
        PortalGranted() ? "the camera portal's remote" : DaemonSocketPath().c_str());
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
    camera.pipeWireName = name;
    // A node that reads a V4L2 camera is known by that camera's by-id name, as the camera is.
    if (!camera.v4l2Node.empty())
        camera.byId = ByIdLinkOf(camera.v4l2Node);
    if (std::optional<CaptureMode> mode = ChooseMode(caps))
        camera.mode = *mode;
    else
        DescribeUnshowableFormat(caps, camera);
    if (camera.rgbPath)
        camera.modes = ModesOf(caps);
    return camera;
}

ListedCameras ListPipeWireCameras() {
    if (!EnsureGstreamer())
        return {};
    auto listing = std::make_shared<Listing>();
    const Asked asked = AskPipeWire([listing] { List(*listing); }, kAnswerDeadline);
    if (asked == Asked::Late)
        TellLate(listing->waitingOn.load());
    if (asked != Asked::InTime)
        return {};
    if (listing->refused)
        return { {}, PortalRefusalText() };
    return { std::move(listing->cameras), {} };
}

ElementHandle MakePipeWireSource(const CameraDescription& camera) {
    ElementHandle source = MakeElement("pipewiresrc");
    if (!source)
        return source;
    g_object_set(
        source.get(), "target-object", camera.node.c_str(), "client-name", "Camlark", nullptr);
    // Where the camera portal granted the cameras, only its remotes show them; the element's own
    // lives as long as the element.
    if (PortalGranted()) {
        const int remote = OpenPortalRemote();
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
