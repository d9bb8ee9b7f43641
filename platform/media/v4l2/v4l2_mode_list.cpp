/*
 * Turns what a V4L2 node offers into CaptureMode entries, and sets a node to one of them.
 * ListV4l2Modes walks the formats from CaptureFormats and keeps the ones FormatNameOfFourCc names.
 * For each size from SizesOf it takes the intervals from IntervalsAt; stepwise or continuous
 * ranges are expanded through SizesInRange and IntervalsInRange. SetV4l2Mode saves the node's
 * format and stream parameters, then sets the format and after it the rate. On any refusal or
 * mismatch it puts the saved state back through RestoreNodeMode.
 */
#include "platform/media/v4l2/v4l2_mode_list.h"

#include <cstring>
#include <linux/videodev2.h>
#include <numeric>

#include "platform/media/v4l2/v4l2_modes.h"
#include "platform/media/v4l2/v4l2_node.h"
#include "platform/media/v4l2/v4l2_ranges.h"

namespace platform::media {
namespace {

CaptureMode ModeAt(const std::string& format, int width, int height, FrameInterval interval) {
    // An unknown interval, which ListV4l2Modes passes when the driver lists none, becomes 1/30 s,
    // that is 30 frames a second.
    if (!interval.IsKnown())
        interval = { 1, 30 };
    // Reduces the interval and inverts it into a rate: 2/60 s has divisor 2 and gives 30/1 frames
    // a second.
    const uint32_t divisor = std::gcd(interval.numerator, interval.denominator);
    return { format, width, height, int(interval.denominator / divisor),
        int(interval.numerator / divisor) };
}

FrameInterval IntervalOf(const v4l2_fract& fraction) {
    return { fraction.numerator, fraction.denominator };
}

std::vector<FrameInterval> IntervalsAt(
    const V4l2Node& node, uint32_t fourcc, int width, int height) {
    std::vector<FrameInterval> intervals;
    for (uint32_t index = 0; index < kMostV4l2Entries; ++index) {
        v4l2_frmivalenum rate {};
        rate.index = index;
        rate.pixel_format = fourcc;
        rate.width = uint32_t(width);
        rate.height = uint32_t(height);
        if (!node.Ask(VIDIOC_ENUM_FRAMEINTERVALS, &rate))
            break;
        if (rate.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            intervals.push_back(IntervalOf(rate.discrete));
            continue;
        }
        // A continuous range has no step, so the empty interval lets IntervalsInRange take every
        // common rate between its ends.
        const FrameInterval step = rate.type == V4L2_FRMIVAL_TYPE_STEPWISE
            ? IntervalOf(rate.stepwise.step)
            : FrameInterval {};
        // A range entry describes all of the node's intervals, so the list ends with its expansion
        // and no further index is asked.
        return IntervalsInRange(IntervalOf(rate.stepwise.min), IntervalOf(rate.stepwise.max), step);
    }
    return intervals;
}

std::vector<std::pair<int, int>> SizesOf(const V4l2Node& node, uint32_t fourcc) {
    std::vector<std::pair<int, int>> sizes;
    for (uint32_t index = 0; index < kMostV4l2Entries; ++index) {
        v4l2_frmsizeenum size {};
        size.index = index;
        size.pixel_format = fourcc;
        if (!node.Ask(VIDIOC_ENUM_FRAMESIZES, &size))
            break;
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.emplace_back(int(size.discrete.width), int(size.discrete.height));
            continue;
        }
        const v4l2_frmsize_stepwise& range = size.stepwise;
        // Continuous sizes accept any step, passed as 1; stepwise ones keep the driver's step.
        const bool any = size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS;
        return SizesInRange({ range.min_width, range.max_width, any ? 1 : range.step_width,
            range.min_height, range.max_height, any ? 1 : range.step_height });
    }
    return sizes;
}

struct NodeMode {
    v4l2_format format {};
    v4l2_streamparm parameters {};
};

// Both reads must succeed for the saved state to be complete; otherwise SetV4l2Mode gives up
// before changing anything.
bool ReadNodeMode(const V4l2Node& node, NodeMode& mode) {
    mode.format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    mode.parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return node.Ask(VIDIOC_G_FMT, &mode.format) && node.Ask(VIDIOC_G_PARM, &mode.parameters);
}

// The ioctls write into their argument, so the saved mode is taken as a copy.
void RestoreNodeMode(const V4l2Node& node, NodeMode mode) {
    node.Ask(VIDIOC_S_FMT, &mode.format);
    node.Ask(VIDIOC_S_PARM, &mode.parameters);
}

std::string Described(uint32_t fourcc, uint32_t width, uint32_t height) {
    const std::string name = FormatNameOfFourCc(fourcc).value_or("another format");
    return name + " " + std::to_string(width) + "x" + std::to_string(height);
}

} // namespace

std::vector<CaptureMode> ListV4l2Modes(const std::string& path) {
    std::vector<CaptureMode> modes;
    const V4l2Node node(path);
    if (!node.IsOpen())
        return modes;
    for (const uint32_t fourcc : node.CaptureFormats()) {
        const std::optional<std::string> name = FormatNameOfFourCc(fourcc);
        if (!name)
            continue;
        for (const auto& [width, height] : SizesOf(node, fourcc)) {
            std::vector<FrameInterval> intervals = IntervalsAt(node, fourcc, width, height);
            // A size with no listed intervals still yields one mode, at the 30 frames a second
            // ModeAt assumes.
            if (intervals.empty())
                intervals.push_back({});
            for (const FrameInterval& interval : intervals)
                modes.push_back(ModeAt(*name, width, height, interval));
        }
    }
    return modes;
}

std::string SetV4l2Mode(const std::string& path, const CaptureMode& mode) {
    const V4l2Node node(path);
    if (!node.IsOpen())
        return std::strerror(errno);
    NodeMode old;
    if (!ReadNodeMode(node, old))
        return std::strerror(errno);
    v4l2_format format {};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.pixelformat = FourCcOfFormatName(mode.format);
    format.fmt.pix.width = uint32_t(mode.width);
    format.fmt.pix.height = uint32_t(mode.height);
    format.fmt.pix.field = V4L2_FIELD_ANY;
    // Copied before S_FMT, because the driver overwrites `format` with what it actually chose.
    const v4l2_pix_format asked = format.fmt.pix;
    if (!node.Ask(VIDIOC_S_FMT, &format)) {
        const std::string reason = std::strerror(errno);
        RestoreNodeMode(node, old);
        return reason;
    }
    const v4l2_pix_format& given = format.fmt.pix;
    // Only format and size are compared, so other fields the driver filled in may differ without
    // failing.
    if (given.pixelformat != asked.pixelformat || given.width != asked.width
        || given.height != asked.height) {
        RestoreNodeMode(node, old);
        return "the driver gives " + Described(given.pixelformat, given.width, given.height)
            + " instead";
    }
    v4l2_streamparm parameters {};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The time per frame is the inverse of the rate: 30/1 frames a second is asked as 1/30 s.
    parameters.parm.capture.timeperframe
        = { uint32_t(mode.fpsDenominator), uint32_t(mode.fpsNumerator) };
    if (!node.Ask(VIDIOC_S_PARM, &parameters)) {
        const std::string reason = std::strerror(errno);
        RestoreNodeMode(node, old);
        return reason;
    }
    const v4l2_fract& interval = parameters.parm.capture.timeperframe;
    // A driver that does not take a rate leaves it as it was; one that rounds gives a near one.
    const double askedFps = double(mode.fpsNumerator) / mode.fpsDenominator;
    const double givenFps
        = interval.numerator ? double(interval.denominator) / interval.numerator : 0;
    // Checked only when the driver reports V4L2_CAP_TIMEPERFRAME, and with a 1% tolerance for
    // rounding. Asking for 30 and getting 1/25 s gives 25 < 29.7, so the old mode comes back with
    // "25 frames a second".
    if ((parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)
        && (givenFps < askedFps * 0.99 || givenFps > askedFps * 1.01)) {
        RestoreNodeMode(node, old);
        // Adding 0.5 before truncating rounds to the nearest whole rate.
        return "the driver gives " + std::to_string(int(givenFps + 0.5))
            + " frames a second instead";
    }
    // On success the new mode stays; the saved one is dropped.
    return {};
}

} // namespace platform::media
