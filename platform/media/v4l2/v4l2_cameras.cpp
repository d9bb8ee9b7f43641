// The machine's V4L2 capture devices, read with the V4L2 ioctls. The rules over what they answer
// are in v4l2_modes.cpp.
#include "platform/media/v4l2/v4l2_cameras.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/media/v4l2/v4l2_by_id.h"
#include "platform/media/v4l2/v4l2_modes.h"
#include "platform/media/v4l2/v4l2_node.h"

namespace platform::media {
namespace {

namespace fs = std::filesystem;

// V4L2 text fields need not end in a NUL when they are full; strnlen stops at the field's size, so
// a 32-character card name in a 32-byte field gives all 32 characters.
std::string FixedText(const uint8_t* text, size_t capacity) {
    const char* chars = reinterpret_cast<const char*>(text);
    return std::string(chars, strnlen(chars, capacity));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The /dev/videoN nodes by number.
std::vector<std::pair<int, std::string>> VideoNodes() {
    std::vector<std::pair<int, std::string>> nodes;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev", error)) {
        const std::string name = entry.path().filename().string();
        // At least one character must follow "video": "video" alone is skipped, "video0" goes on.
        if (name.size() <= 5 || name.compare(0, 5, "video") != 0)
            continue;
        const std::string digits = name.substr(5);
        // Only names of one to six digits pass, so std::stoi cannot overflow or throw.
        if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), IsDigit))
            continue;
        nodes.emplace_back(std::stoi(digits), entry.path().string());
    }
    // Pairs sort by number first: video2 comes before video10, which sorting by text would
    // reverse.
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

// Whether paths `a` and `b` (links followed) name the same device node. std::filesystem cannot
// tell: it refuses to compare two files that are neither regular files nor folders.
bool IsSameDeviceNode(const std::string& a, const std::string& b) {
    struct stat first { };
    struct stat second { };
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && S_ISCHR(first.st_mode)
        && S_ISCHR(second.st_mode) && first.st_rdev == second.st_rdev;
}

// The first /dev/v4l/by-path link (in name order) that resolves to `node`, else `node`.
std::string StablePathOf(const std::string& node) {
    std::vector<fs::path> links;
    std::error_code error;
    // A missing folder sets `error` and yields no entries, so the node itself is returned.
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev/v4l/by-path", error))
        links.push_back(entry.path());
    // Sorted so the link chosen does not depend on the folder's order.
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        if (IsSameDeviceNode(link.string(), node))
            return link.string();
    }
    return node;
}

// With V4L2_CAP_DEVICE_CAPS set, device_caps describes this node alone; `capabilities` covers the
// whole device, through which a camera's metadata node would also seem to capture.
uint32_t NodeCaps(const v4l2_capability& capability) {
    return (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                            : capability.capabilities;
}

bool IsVideoCapture(const v4l2_capability& capability) {
    return NodeCaps(capability) & V4L2_CAP_VIDEO_CAPTURE;
}

// Whether the driver lists `width` x `height` for `fourcc`. Discrete sizes are walked by index
// until the driver refuses (past the last) or kMostV4l2Entries is reached; a stepwise or
// continuous answer is one range, so the first non-discrete entry alone decides.
bool OffersSize(const V4l2Node& node, uint32_t fourcc, int width, int height) {
    for (uint32_t index = 0; index < kMostV4l2Entries; ++index) {
        v4l2_frmsizeenum size {};
        size.index = index;
        size.pixel_format = fourcc;
        if (!node.Ask(VIDIOC_ENUM_FRAMESIZES, &size))
            return false;
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            if (int(size.discrete.width) == width && int(size.discrete.height) == height)
                return true;
            continue;
        }
        const v4l2_frmsize_stepwise& range = size.stepwise;
        // A step of 0 takes any value in range. Example: a range 160 to 1280 with step 16 takes
        // width 640, since (640 - 160) % 16 is 0.
        const auto fits = [](int value, uint32_t low, uint32_t high, uint32_t step) {
            const auto v = static_cast<uint32_t>(value);
            return v >= low && v <= high && (step == 0 || (v - low) % step == 0);
        };
        return fits(width, range.min_width, range.max_width, range.step_width)
            && fits(height, range.min_height, range.max_height, range.step_height);
    }
    return false;
}

// Appends one offer per frame interval the driver lists at this size; for a range only its
// shortest interval, and the walk stops there because a range is a single entry.
void AddRatesAt(
    const V4l2Node& node, uint32_t fourcc, int width, int height, std::vector<V4l2Offer>& offers) {
    for (uint32_t index = 0; index < kMostV4l2Entries; ++index) {
        v4l2_frmivalenum rate {};
        rate.index = index;
        rate.pixel_format = fourcc;
        rate.width = static_cast<uint32_t>(width);
        rate.height = static_cast<uint32_t>(height);
        // A refusal marks the end of the list.
        if (!node.Ask(VIDIOC_ENUM_FRAMEINTERVALS, &rate))
            return;
        // A range's fastest rate is its shortest interval.
        const v4l2_fract& interval
            = rate.type == V4L2_FRMIVAL_TYPE_DISCRETE ? rate.discrete : rate.stepwise.min;
        // The interval is seconds per frame as a fraction: 1/30 is 30 frames a second.
        offers.push_back({ fourcc, width, height, { interval.numerator, interval.denominator } });
        if (rate.type != V4L2_FRMIVAL_TYPE_DISCRETE)
            return;
    }
}

// Every format offered at the current size, with its rates.
std::vector<V4l2Offer> OffersAt(const V4l2Node& node, int width, int height) {
    // Only the current size is asked, so ChooseModeFromOffers compares formats of the same size.
    std::vector<V4l2Offer> offers;
    for (const uint32_t fourcc : node.CaptureFormats()) {
        if (OffersSize(node, fourcc, width, height))
            AddRatesAt(node, fourcc, width, height, offers);
    }
    return offers;
}

// The driver's current capture format. The interval is left as constructed when VIDIOC_G_PARM
// fails or the driver cannot set a time per frame (no V4L2_CAP_TIMEPERFRAME).
std::optional<V4l2Current> CurrentFormat(const V4l2Node& node) {
    v4l2_format format {};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (!node.Ask(VIDIOC_G_FMT, &format))
        return std::nullopt;
    V4l2Current current;
    current.fourcc = format.fmt.pix.pixelformat;
    current.width = static_cast<int>(format.fmt.pix.width);
    current.height = static_cast<int>(format.fmt.pix.height);
    v4l2_streamparm parameters {};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (node.Ask(VIDIOC_G_PARM, &parameters)
        && (parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
        const v4l2_fract& interval = parameters.parm.capture.timeperframe;
        current.interval = { interval.numerator, interval.denominator };
    }
    return current;
}

std::optional<CaptureMode> ChooseMode(const V4l2Node& node) {
    const std::optional<V4l2Current> current = CurrentFormat(node);
    // A size of zero or less is refused here, since no listed size could match it.
    if (!current || current->width <= 0 || current->height <= 0)
        return std::nullopt;
    return ChooseModeFromOffers(*current, OffersAt(node, current->width, current->height));
}

// The first line of attribute `name` of the node /dev/<node> in /sys/class/video4linux, read with
// plain calls; empty when there is none.
std::string NodeAttribute(const std::string& path, const char* name) {
    // Built from the node's file name: /dev/video2 and "name" give
    // /sys/class/video4linux/video2/name.
    const std::string attribute
        = "/sys/class/video4linux/" + fs::path(path).filename().string() + "/" + name;
    const int fd = open(attribute.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char text[256];
    // One read of at most 255 bytes; a longer attribute is cut there. Without a newline the whole
    // text is returned.
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0)
        return {};
    const std::string line(text, size_t(length));
    return line.substr(0, line.find('\n'));
}

// A node the user may not open, as far as it can be told without opening it; nothing for a
// metadata node (index 1 and up beside its capture node).
std::optional<CameraDescription> DescribeDeniedNode(const std::string& path) {
    // Read without opening the node: index "0" is the capture node; an unreadable index still
    // lists the node.
    const std::string index = NodeAttribute(path, "index");
    if (!index.empty() && index != "0")
        return std::nullopt;
    CameraDescription camera;
    camera.kind = CameraDescription::Kind::V4l2;
    const std::string name = NodeAttribute(path, "name");
    camera.friendlyName = name.empty() ? path : name;
    camera.description = path;
    camera.devicePath = StablePathOf(path);
    // Identity and node keep the raw path; only devicePath is the by-path link.
    camera.identity = path;
    camera.node = path;
    // A denied node gets no mode and no by-id link.
    camera.accessDenied = true;
    return camera;
}

// Opens the node once for every question. A denied node is described from sysfs; a node that fails
// to open or answer VIDIOC_QUERYCAP, or that does not capture, gives nothing.
std::optional<CameraDescription> DescribeNode(const std::string& path) {
    const V4l2Node node(path);
    if (node.IsDenied())
        return DescribeDeniedNode(path);
    v4l2_capability capability {};
    if (!node.IsOpen() || !node.Ask(VIDIOC_QUERYCAP, &capability) || !IsVideoCapture(capability))
        return std::nullopt;
    CameraDescription camera;
    camera.kind = CameraDescription::Kind::V4l2;
    camera.friendlyName = FixedText(capability.card, sizeof capability.card);
    camera.description = FixedText(capability.driver, sizeof capability.driver) + " "
        + FixedText(capability.bus_info, sizeof capability.bus_info);
    camera.devicePath = StablePathOf(path);
    camera.identity = path;
    camera.node = path;
    camera.byId = ByIdLinkOf(path);
    if (const std::optional<CaptureMode> mode = ChooseMode(node)) {
        camera.mode = *mode;
    } else {
        // No usable mode: the format the driver delivers now is still kept in unshowableFourCc.
        camera.rgbPath = false;
        if (const std::optional<V4l2Current> current = CurrentFormat(node))
            camera.unshowableFourCc = current->fourcc;
    }
    return camera;
}

} // namespace

// Denied nodes are gathered apart and appended, so openable cameras come first and each group
// keeps node order.
std::vector<CameraDescription> ListV4l2Cameras() {
    std::vector<CameraDescription> cameras;
    std::vector<CameraDescription> denied;
    for (const auto& [number, path] : VideoNodes()) {
        if (std::optional<CameraDescription> camera = DescribeNode(path))
            (camera->accessDenied ? denied : cameras).push_back(std::move(*camera));
    }
    cameras.insert(cameras.end(), denied.begin(), denied.end());
    return cameras;
}

// stat follows links. When getgrgid_r fails or finds no entry, the group's number is returned as
// text: gid 44 gives "44".
std::string V4l2NodeGroup(const std::string& node) {
    struct stat status { };
    if (stat(node.c_str(), &status) != 0)
        return "video";
    std::vector<char> buffer(16384);
    group entry {};
    group* found = nullptr;
    if (getgrgid_r(status.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(status.st_gid);
}

// Opens a node of its own for the question; a node that cannot be opened gives nothing.
std::optional<CaptureMode> ChooseV4l2Mode(const std::string& node) {
    const V4l2Node device(node);
    if (!device.IsOpen())
        return std::nullopt;
    return ChooseMode(device);
}

// A node that cannot be opened counts as not busy.
bool IsV4l2NodeBusy(const std::string& node) {
    const V4l2Node device(node);
    if (!device.IsOpen())
        return false;
    // Asking for no buffers changes nothing, but a driver refuses it while another file streams.
    v4l2_requestbuffers none {};
    none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    none.memory = V4L2_MEMORY_MMAP;
    // Only EBUSY counts as busy; any other refusal answers false.
    return !device.Ask(VIDIOC_REQBUFS, &none) && errno == EBUSY;
}

// The node's own caps decide, through NodeCaps, as for capture.
bool OffersV4l2Streaming(const std::string& node) {
    const V4l2Node device(node);
    v4l2_capability capability {};
    return device.IsOpen() && device.Ask(VIDIOC_QUERYCAP, &capability)
        && (NodeCaps(capability) & V4L2_CAP_STREAMING);
}

} // namespace platform::media
