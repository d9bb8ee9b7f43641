/*
 * Answers the V4L2 requests made on one open descriptor of an emulated camera, either its capture
 * node or its metadata node. Format, rate and control calls read and change state held by the
 * shared EmulatedCamera. Setting the format or rate, requesting buffers and STREAMON first take
 * the camera's streaming lock for this node, and fail with EBUSY when that fails. Buffers are
 * memfd pages, mapped once here for filling and again by the caller through Map. STREAMON starts a
 * thread that fills queued buffers at the chosen rate and signals the eventfd, and DQBUF hands
 * them back in order. Control changes become events queued for this node's subscriptions.
 */
#include "platform/testing/v4l2_emulator/open_node.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/testing/v4l2_emulator/real_calls.h"

namespace v4l2_emulator {
namespace {

// REQBUFS grants at most this many buffers and writes the granted count back.
constexpr uint32_t kMostBuffers = 32;
constexpr uint32_t kCapabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE
    | V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT | V4L2_CAP_DEVICE_CAPS;
constexpr uint32_t kUvcMetadata = FourCc("UVCH");

// Always leaves the field NUL-terminated: text longer than capacity - 1 is cut.
void CopyText(uint8_t* target, size_t capacity, const std::string& text) {
    std::memset(target, 0, capacity);
    std::memcpy(target, text.data(), std::min(text.size(), capacity - 1));
}

const FrameSize* FindSize(const PixelFormat* format, uint32_t width, uint32_t height) {
    if (!format)
        return nullptr;
    for (const FrameSize& size : format->sizes) {
        if (size.width == width && size.height == height)
            return &size;
    }
    return nullptr;
}

// The offered size nearest to width x height, as a driver rounds a request.
const FrameSize& NearestSize(const PixelFormat& format, uint32_t width, uint32_t height) {
    // The format must offer at least one size, since front() is taken unchecked.
    const FrameSize* nearest = &format.sizes.front();
    uint64_t best = UINT64_MAX;
    for (const FrameSize& size : format.sizes) {
        // The distance is the sum of the width and height differences. Asking for 1000x700 among
        // 640x480 and 1280x720 gives 580 and 300, so 1280x720 is chosen. On a tie the earlier size
        // wins, since only a strictly smaller distance replaces it.
        const uint64_t distance = uint64_t(std::abs(int64_t(size.width) - width))
            + uint64_t(std::abs(int64_t(size.height) - height));
        if (distance < best) {
            best = distance;
            nearest = &size;
        }
    }
    return *nearest;
}

// The offered interval whose rate is nearest to the one asked for.
Interval NearestInterval(const FrameSize& size, const v4l2_fract& asked) {
    // A zero fraction names no rate and gets the size's first interval.
    if (asked.numerator == 0 || asked.denominator == 0)
        return size.intervals.front();
    // Rates are compared, not intervals. Asking for 1/25 among 1/30 and 1/15 picks 1/30, which is
    // 5 fps off rather than 10.
    const double fps = double(asked.denominator) / asked.numerator;
    Interval nearest = size.intervals.front();
    double best = 1e300;
    for (const Interval& interval : size.intervals) {
        const double distance = std::abs(double(interval.denominator) / interval.numerator - fps);
        if (distance < best) {
            best = distance;
            nearest = interval;
        }
    }
    return nearest;
}

void FillPixFormat(v4l2_pix_format& pix, const CurrentFormat& format) {
    std::memset(&pix, 0, sizeof pix);
    pix.width = format.width;
    pix.height = format.height;
    pix.pixelformat = format.fourcc;
    pix.field = V4L2_FIELD_NONE;
    // Only YUYV has a line length, 2 bytes per pixel; other formats report 0.
    pix.bytesperline = format.fourcc == kYuyv ? format.width * 2 : 0;
    pix.sizeimage = FrameBytes(format.width, format.height);
    pix.colorspace = V4L2_COLORSPACE_SRGB;
    // The magic value in priv tells callers that the extended pix fields are filled.
    pix.priv = V4L2_PIX_FMT_PRIV_MAGIC;
}

bool IsCaptureType(uint32_t type) {
    return type == V4L2_BUF_TYPE_VIDEO_CAPTURE;
}

// Whether the n-th frame (from 1) is one of every `every`.
bool IsEvery(uint32_t every, uint32_t n) {
    // An every of 0 turns the fault off. With 3, the 3rd, 6th and 9th frames match.
    return every > 0 && n % every == 0;
}

} // namespace

// The eventfd is duplicated, so this node owns a copy that it closes alone.
OpenNode::OpenNode(
    std::shared_ptr<EmulatedCamera> camera, bool metadata, bool nonBlocking, int eventFd)
    : camera_(std::move(camera)), metadata_(metadata), nonBlocking_(nonBlocking),
      eventFd_(Real().fcntl(eventFd, F_DUPFD_CLOEXEC, 0)) { }

OpenNode::~OpenNode() {
    // The listener is removed first, so the camera stops calling into a node being destroyed.
    // Streaming stops before the buffers are freed because the generator thread writes into them.
    camera_->RemoveListener(this);
    StopStreaming();
    FreeBuffers();
    DropPrivileges();
    if (eventFd_ >= 0)
        Real().close(eventFd_);
}

int OpenNode::Ioctl(unsigned long request, void* argument) {
    // Once the camera is gone, every request fails with ENODEV.
    if (IsGone())
        return -ENODEV;
    if (!argument)
        return -EFAULT;
    return metadata_ ? MetadataIoctl(request, argument) : CaptureIoctl(request, argument);
}

int OpenNode::MetadataIoctl(unsigned long request, void* argument) {
    switch (request) {
    case VIDIOC_QUERYCAP:
        QueryCapability(*static_cast<v4l2_capability*>(argument));
        return 0;
    case VIDIOC_ENUM_FMT: {
        auto& format = *static_cast<v4l2_fmtdesc*>(argument);
        // The metadata node offers a single format, at index 0.
        if (format.type != V4L2_BUF_TYPE_META_CAPTURE || format.index != 0)
            return -EINVAL;
        format.pixelformat = kUvcMetadata;
        CopyText(format.description, sizeof format.description, "UVC Payload Header Metadata");
        return 0;
    }
    default:
        // Requests that are not handled get ENOTTY, as ioctls a node does not know do.
        return -ENOTTY;
    }
}

int OpenNode::CaptureIoctl(unsigned long request, void* argument) {
    switch (request) {
    case VIDIOC_QUERYCAP:
        QueryCapability(*static_cast<v4l2_capability*>(argument));
        return 0;
    case VIDIOC_ENUM_FMT:
        return EnumerateFormat(*static_cast<v4l2_fmtdesc*>(argument));
    case VIDIOC_ENUM_FRAMESIZES:
        return EnumerateSize(*static_cast<v4l2_frmsizeenum*>(argument));
    case VIDIOC_ENUM_FRAMEINTERVALS:
        return EnumerateInterval(*static_cast<v4l2_frmivalenum*>(argument));
    case VIDIOC_G_FMT:
        return GetFormat(*static_cast<v4l2_format*>(argument));
    case VIDIOC_TRY_FMT:
        return TryFormat(*static_cast<v4l2_format*>(argument), nullptr);
    case VIDIOC_S_FMT:
        return SetFormat(*static_cast<v4l2_format*>(argument));
    case VIDIOC_G_PARM:
        return GetParameters(*static_cast<v4l2_streamparm*>(argument));
    case VIDIOC_S_PARM:
        return SetParameters(*static_cast<v4l2_streamparm*>(argument));
    case VIDIOC_ENUMINPUT: {
        auto& input = *static_cast<v4l2_input*>(argument);
        if (input.index != 0)
            return -EINVAL;
        // The index is kept across the memset, which clears the rest of the reply.
        const uint32_t index = input.index;
        std::memset(&input, 0, sizeof input);
        input.index = index;
        CopyText(input.name, sizeof input.name, "Camera 1");
        input.type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    case VIDIOC_G_INPUT:
        *static_cast<int*>(argument) = 0;
        return 0;
    case VIDIOC_S_INPUT:
        return *static_cast<int*>(argument) == 0 ? 0 : -EINVAL;
    case VIDIOC_REQBUFS:
        return RequestBuffers(*static_cast<v4l2_requestbuffers*>(argument));
    case VIDIOC_QUERYBUF:
        return QueryBuffer(*static_cast<v4l2_buffer*>(argument));
    case VIDIOC_QBUF:
        return QueueBuffer(*static_cast<v4l2_buffer*>(argument));
    case VIDIOC_DQBUF:
        return DequeueBuffer(*static_cast<v4l2_buffer*>(argument));
    case VIDIOC_STREAMON:
        return StreamOn(*static_cast<int*>(argument));
    case VIDIOC_STREAMOFF:
        return StreamOff(*static_cast<int*>(argument));
    case VIDIOC_QUERY_EXT_CTRL:
        return QueryControl(*static_cast<v4l2_query_ext_ctrl*>(argument));
    case VIDIOC_QUERYMENU:
        return QueryMenu(*static_cast<v4l2_querymenu*>(argument));
    case VIDIOC_G_EXT_CTRLS:
        return ControlValues(*static_cast<v4l2_ext_controls*>(argument), ControlCall::Get);
    case VIDIOC_S_EXT_CTRLS:
        return ControlValues(*static_cast<v4l2_ext_controls*>(argument), ControlCall::Set);
    case VIDIOC_TRY_EXT_CTRLS:
        return ControlValues(*static_cast<v4l2_ext_controls*>(argument), ControlCall::Try);
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
        auto& control = *static_cast<v4l2_control*>(argument);
        // The single-control calls go through the extended path as a one-item list, so both share
        // the checks. The value is copied back even on error.
        v4l2_ext_control one {};
        one.id = control.id;
        one.value = control.value;
        v4l2_ext_controls list {};
        list.count = 1;
        list.controls = &one;
        const int result
            = ControlValues(list, request == VIDIOC_G_CTRL ? ControlCall::Get : ControlCall::Set);
        control.value = one.value;
        return result;
    }
    // The older QUERYCTRL stays unanswered, so that v4l2src leaves the picture controls alone.
    case VIDIOC_QUERYCTRL:
        return -EINVAL;
    case VIDIOC_SUBSCRIBE_EVENT:
        return Subscribe(*static_cast<v4l2_event_subscription*>(argument));
    case VIDIOC_UNSUBSCRIBE_EVENT:
        return Unsubscribe(*static_cast<v4l2_event_subscription*>(argument));
    case VIDIOC_DQEVENT:
        return DequeueEvent(*static_cast<v4l2_event*>(argument));
    case VIDIOC_EXPBUF:
        return ExportBuffer(*static_cast<v4l2_exportbuffer*>(argument));
    default:
        return -ENOTTY;
    }
}

int OpenNode::QueryControl(v4l2_query_ext_ctrl& query) const {
    // With NEXT_CTRL the smallest id above the one asked for is found. Enumeration from 0
    // therefore walks the controls in id order, whatever their stored order.
    const bool next = query.id & V4L2_CTRL_FLAG_NEXT_CTRL;
    const uint32_t id = query.id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
    // A local copy, so found points into storage that lives for the whole call.
    const std::vector<EmulatedControl> controls = camera_->Controls();
    const EmulatedControl* found = nullptr;
    for (const EmulatedControl& control : controls) {
        if (next ? control.id > id && (!found || control.id < found->id) : control.id == id)
            found = &control;
    }
    if (!found)
        return -EINVAL;
    std::memset(&query, 0, sizeof query);
    query.id = found->id;
    query.type = found->type;
    CopyText(reinterpret_cast<uint8_t*>(query.name), sizeof query.name, found->name);
    query.minimum = found->minimum;
    query.maximum = found->maximum;
    query.step = uint64_t(found->step);
    query.default_value = found->defaultValue;
    query.flags = FlagsOf(controls, *found);
    query.elem_size = sizeof(int32_t);
    query.elems = 1;
    return 0;
}

int OpenNode::QueryMenu(v4l2_querymenu& item) const {
    for (const EmulatedControl& control : camera_->Controls()) {
        if (control.id != item.id || control.type != V4L2_CTRL_TYPE_MENU)
            continue;
        // Menu indices start at the control's minimum. With minimum 1 and three names, 1 to 3 are
        // valid, and 0 or 4 gets EINVAL.
        const int64_t at = int64_t(item.index) - control.minimum;
        if (at < 0 || at >= int64_t(control.menu.size()))
            return -EINVAL;
        CopyText(item.name, sizeof item.name, control.menu[size_t(at)]);
        return 0;
    }
    return -EINVAL;
}

int OpenNode::ControlValues(v4l2_ext_controls& list, ControlCall call) {
    if (list.count > 0 && !list.controls)
        return -EFAULT;
    // Checked all first: a refused value changes nothing.
    for (uint32_t i = 0; i < list.count; ++i) {
        v4l2_ext_control& control = list.controls[i];
        int result = 0;
        if (call == ControlCall::Get) {
            result = -EINVAL;
            for (const EmulatedControl& known : camera_->Controls()) {
                if (known.id == control.id) {
                    control.value = known.value;
                    result = 0;
                }
            }
        } else {
            // The first pass only checks each value, with false. The second pass below applies
            // them, with true.
            result = camera_->SetControl(control.id, control.value, false);
        }
        if (result != 0) {
            // A refused set reports error_idx as count, meaning nothing was applied. A get or try
            // names the failing index.
            list.error_idx = call == ControlCall::Set ? list.count : i;
            return result;
        }
    }
    if (call == ControlCall::Set) {
        // The values from before the change, with this node, go to TellControlChanges.
        const std::vector<EmulatedControl> before = camera_->Controls();
        for (uint32_t i = 0; i < list.count; ++i)
            camera_->SetControl(list.controls[i].id, list.controls[i].value, true);
        camera_->TellControlChanges(this, before);
    }
    return 0;
}

int OpenNode::Subscribe(const v4l2_event_subscription& subscription) {
    // A UVC camera tells only its controls' changes.
    if (subscription.type != V4L2_EVENT_CTRL)
        return -EINVAL;
    bool known = false;
    for (const EmulatedControl& control : camera_->Controls())
        known |= control.id == subscription.id;
    if (!known)
        return -EINVAL;
    {
        std::lock_guard hold(eventLock_);
        // Subscribing again to the same id replaces its flags.
        subscribed_[subscription.id] = subscription.flags;
    }
    camera_->AddListener(this);
    return 0;
}

int OpenNode::Unsubscribe(const v4l2_event_subscription& subscription) {
    std::lock_guard hold(eventLock_);
    // V4L2_EVENT_ALL also drops the events already queued. Unsubscribing one control leaves its
    // queued events in place.
    if (subscription.type == V4L2_EVENT_ALL) {
        subscribed_.clear();
        events_.clear();
    } else if (subscription.type == V4L2_EVENT_CTRL) {
        subscribed_.erase(subscription.id);
    } else {
        return -EINVAL;
    }
    return 0;
}

int OpenNode::DequeueEvent(v4l2_event& event) {
    std::lock_guard hold(eventLock_);
    // ENOENT when nothing is waiting.
    if (events_.empty())
        return -ENOENT;
    event = events_.front();
    events_.pop_front();
    // pending tells how many remain after this one.
    event.pending = uint32_t(events_.size());
    return 0;
}

void OpenNode::TellControl(const v4l2_event& event, bool ownChange) {
    constexpr size_t kMostEvents = 64;
    std::lock_guard hold(eventLock_);
    const auto found = subscribed_.find(event.id);
    // Events for unsubscribed ids are dropped, and so are changes this node made itself unless the
    // subscription allows feedback.
    if (found == subscribed_.end()
        || (ownChange && !(found->second & V4L2_EVENT_SUB_FL_ALLOW_FEEDBACK)))
        return;
    // A full queue loses its oldest event, as a driver's does.
    if (events_.size() >= kMostEvents)
        events_.pop_front();
    events_.push_back(event);
    // The sequence runs per node, across all control ids.
    events_.back().sequence = eventSequence_++;
}

bool OpenNode::IsSubscribed() const {
    std::lock_guard hold(eventLock_);
    return !subscribed_.empty();
}

bool OpenNode::HasEvents() const {
    std::lock_guard hold(eventLock_);
    return !events_.empty();
}

void OpenNode::QueryCapability(v4l2_capability& capability) const {
    const CameraConfig& config = camera_->Config();
    std::memset(&capability, 0, sizeof capability);
    CopyText(capability.driver, sizeof capability.driver, config.driver);
    CopyText(capability.card, sizeof capability.card, config.card);
    CopyText(capability.bus_info, sizeof capability.bus_info, config.busInfo);
    capability.version = (6u << 16) | (1u << 8);
    // capabilities describes the whole device; device_caps describes only this node.
    capability.capabilities = kCapabilities;
    capability.device_caps = (metadata_ ? V4L2_CAP_META_CAPTURE : V4L2_CAP_VIDEO_CAPTURE)
        | V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT;
}

int OpenNode::EnumerateFormat(v4l2_fmtdesc& format) const {
    const std::vector<PixelFormat>& formats = camera_->Config().formats;
    if (!IsCaptureType(format.type) || format.index >= formats.size())
        return -EINVAL;
    const uint32_t fourcc = formats[format.index].fourcc;
    format.pixelformat = fourcc;
    format.flags = fourcc == kMjpeg ? V4L2_FMT_FLAG_COMPRESSED : 0;
    CopyText(format.description, sizeof format.description,
        fourcc == kMjpeg           ? "Motion-JPEG"
            : fourcc == kBayerBggr ? "8-bit Bayer BGBG/GRGR"
                                   : "YUYV 4:2:2");
    return 0;
}

int OpenNode::EnumerateSize(v4l2_frmsizeenum& size) const {
    const PixelFormat* format = FindFormat(camera_->Config(), size.pixel_format);
    if (!format || size.index >= format->sizes.size())
        return -EINVAL;
    size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    size.discrete.width = format->sizes[size.index].width;
    size.discrete.height = format->sizes[size.index].height;
    return 0;
}

int OpenNode::EnumerateInterval(v4l2_frmivalenum& interval) const {
    // An unknown format or size makes FindSize return null, and both cases end in EINVAL.
    const FrameSize* size = FindSize(
        FindFormat(camera_->Config(), interval.pixel_format), interval.width, interval.height);
    if (!size || interval.index >= size->intervals.size())
        return -EINVAL;
    interval.type = V4L2_FRMIVAL_TYPE_DISCRETE;
    interval.discrete.numerator = size->intervals[interval.index].numerator;
    interval.discrete.denominator = size->intervals[interval.index].denominator;
    return 0;
}

int OpenNode::GetFormat(v4l2_format& format) const {
    if (!IsCaptureType(format.type))
        return -EINVAL;
    FillPixFormat(format.fmt.pix, camera_->Current());
    return 0;
}

int OpenNode::TryFormat(v4l2_format& format, CurrentFormat* chosen) const {
    if (!IsCaptureType(format.type))
        return -EINVAL;
    const CameraConfig& config = camera_->Config();
    const PixelFormat* pixel = FindFormat(config, format.fmt.pix.pixelformat);
    // An unknown pixel format falls back to the first one offered, so TRY_FMT adjusts rather than
    // refuses.
    if (!pixel)
        pixel = &config.formats.front();
    const FrameSize& size = NearestSize(*pixel, format.fmt.pix.width, format.fmt.pix.height);
    CurrentFormat result { pixel->fourcc, size.width, size.height, size.intervals.front() };
    // A new size keeps the rate when it offers it.
    const CurrentFormat current = camera_->Current();
    // Otherwise the first interval stands: a 30 fps stream moved to a size offering only 15 fps
    // gets 15.
    for (const Interval& interval : size.intervals) {
        if (interval == current.interval)
            result.interval = interval;
    }
    FillPixFormat(format.fmt.pix, result);
    if (chosen)
        *chosen = result;
    return 0;
}

int OpenNode::SetFormat(v4l2_format& format) {
    CurrentFormat chosen;
    // The format is tried first, so a wrong type fails before the streaming lock is taken.
    if (int error = TryFormat(format, &chosen))
        return error;
    if (int error = TakePrivileges())
        return error;
    std::lock_guard hold(lock_);
    // The format cannot change while buffers exist, since their size was fixed from it.
    if (!buffers_.empty())
        return -EBUSY;
    // A configured refusal fails with EIO after passing the try. The current format then stays as
    // it was.
    for (const auto& [fourcc, size] : camera_->Config().refused) {
        if (fourcc == chosen.fourcc && size.width == chosen.width && size.height == chosen.height)
            return -EIO;
    }
    camera_->SetCurrent(chosen);
    return 0;
}

int OpenNode::GetParameters(v4l2_streamparm& parameters) const {
    if (!IsCaptureType(parameters.type))
        return -EINVAL;
    const Interval interval = camera_->Current().interval;
    std::memset(&parameters.parm, 0, sizeof parameters.parm);
    parameters.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
    parameters.parm.capture.timeperframe = { interval.numerator, interval.denominator };
    return 0;
}

int OpenNode::SetParameters(v4l2_streamparm& parameters) {
    if (!IsCaptureType(parameters.type))
        return -EINVAL;
    if (int error = TakePrivileges())
        return error;
    CurrentFormat current = camera_->Current();
    const FrameSize* size
        = FindSize(FindFormat(camera_->Config(), current.fourcc), current.width, current.height);
    current.interval = NearestInterval(*size, parameters.parm.capture.timeperframe);
    {
        std::lock_guard hold(lock_);
        // Refused while streaming. The stream uses the interval copied into streamFormat_ at
        // REQBUFS.
        if (streaming_)
            return -EBUSY;
        camera_->SetCurrent(current);
    }
    // Answers with the interval actually chosen, which may differ from the one asked for.
    return GetParameters(parameters);
}

int OpenNode::TakePrivileges() {
    // Once taken, the lock is kept until REQBUFS with a count of 0 or until the node is destroyed.
    if (lockFd_ >= 0)
        return 0;
    lockFd_ = camera_->TakeStreamingLock();
    return lockFd_ >= 0 ? 0 : -EBUSY;
}

void OpenNode::DropPrivileges() {
    if (lockFd_ >= 0)
        Real().close(lockFd_);
    lockFd_ = -1;
}

int OpenNode::RequestBuffers(v4l2_requestbuffers& request) {
    if (!IsCaptureType(request.type) || request.memory != V4L2_MEMORY_MMAP)
        return -EINVAL;
    if (int error = TakePrivileges())
        return error;
    request.capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
    // Any stream is stopped and the old buffers freed before new ones are made, even when the
    // allocation then fails.
    StopStreaming();
    FreeBuffers();
    if (request.count == 0) {
        // A count of 0 frees everything and gives up the streaming lock, so another opener can
        // take it.
        DropPrivileges();
        return 0;
    }
    const uint32_t count = std::min(request.count, kMostBuffers);
    const CurrentFormat format = camera_->Current();
    const long page = sysconf(_SC_PAGESIZE);
    // Each buffer is the frame size rounded up to whole pages. With 4096-byte pages, a 10000-byte
    // frame takes 12288 bytes.
    const uint32_t stride
        = uint32_t((FrameBytes(format.width, format.height) + page - 1) / page * page);
    std::lock_guard hold(lock_);
    // Describe, Map, FillBuffer and Generate all work from this copy, not from the camera's
    // current format.
    streamFormat_ = format;
    if (!AllocateBuffers(count, stride)) {
        FreeBuffersLocked();
        return -ENOMEM;
    }
    request.count = count;
    return 0;
}

bool OpenNode::AllocateBuffers(uint32_t count, uint32_t stride) {
    bufferStride_ = stride;
    // Each buffer is its own memfd, so it can be mapped and exported alone. The first failure
    // stops the loop, and the caller frees whatever was made.
    buffers_.assign(count, Buffer {});
    for (Buffer& buffer : buffers_) {
        buffer.memoryFd = memfd_create("emulated-v4l2-buffer", MFD_CLOEXEC);
        if (buffer.memoryFd < 0 || ftruncate(buffer.memoryFd, off_t(stride)) != 0)
            return false;
        void* mapped
            = Real().mmap(nullptr, stride, PROT_READ | PROT_WRITE, MAP_SHARED, buffer.memoryFd, 0);
        if (mapped == MAP_FAILED)
            return false;
        buffer.memory = static_cast<uint8_t*>(mapped);
    }
    return true;
}

void OpenNode::FreeBuffers() {
    std::lock_guard hold(lock_);
    FreeBuffersLocked();
}

void OpenNode::FreeBuffersLocked() {
    for (Buffer& buffer : buffers_) {
        if (buffer.memory)
            munmap(buffer.memory, bufferStride_);
        if (buffer.memoryFd >= 0)
            Real().close(buffer.memoryFd);
    }
    buffers_.clear();
    queued_.clear();
    done_.clear();
}

void OpenNode::Describe(uint32_t index, v4l2_buffer& buffer) const {
    const Buffer& state = buffers_[index];
    std::memset(&buffer, 0, sizeof buffer);
    buffer.index = index;
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    // The offset is the index times the stride, which Map turns back into an index. Buffer 2 with
    // a 12288-byte stride sits at 24576.
    buffer.m.offset = index * bufferStride_;
    // length is the frame size, not the page-rounded stride.
    buffer.length = FrameBytes(streamFormat_.width, streamFormat_.height);
    buffer.field = V4L2_FIELD_NONE;
    buffer.flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | V4L2_BUF_FLAG_TSTAMP_SRC_SOE;
    if (state.state == BufferState::Queued)
        buffer.flags |= V4L2_BUF_FLAG_QUEUED;
    if (state.state == BufferState::Done)
        buffer.flags |= V4L2_BUF_FLAG_DONE;
}

int OpenNode::QueryBuffer(v4l2_buffer& buffer) {
    std::lock_guard hold(lock_);
    if (!IsCaptureType(buffer.type) || buffer.index >= buffers_.size())
        return -EINVAL;
    Describe(buffer.index, buffer);
    return 0;
}

int OpenNode::ExportBuffer(v4l2_exportbuffer& exported) {
    std::lock_guard hold(lock_);
    if (!IsCaptureType(exported.type) || exported.index >= buffers_.size() || exported.plane != 0)
        return -EINVAL;
    const int fd = Real().fcntl(buffers_[exported.index].memoryFd,
        (exported.flags & O_CLOEXEC) ? F_DUPFD_CLOEXEC : F_DUPFD, 0);
    if (fd < 0)
        return -errno;
    exported.fd = fd;
    return 0;
}

int OpenNode::QueueBuffer(v4l2_buffer& buffer) {
    // Queuing and dequeuing need the streaming lock held by this node.
    if (!HasPrivileges())
        return -EBUSY;
    std::lock_guard hold(lock_);
    // Only a buffer in the caller's hands can be queued, so queuing the same buffer twice gives
    // EINVAL.
    if (!IsCaptureType(buffer.type) || buffer.memory != V4L2_MEMORY_MMAP
        || buffer.index >= buffers_.size() || buffers_[buffer.index].state != BufferState::Dequeued)
        return -EINVAL;
    buffers_[buffer.index].state = BufferState::Queued;
    // Buffers are filled in the order they were queued.
    queued_.push_back(buffer.index);
    Describe(buffer.index, buffer);
    return 0;
}

int OpenNode::DequeueBuffer(v4l2_buffer& buffer) {
    if (!HasPrivileges())
        return -EBUSY;
    std::unique_lock hold(lock_);
    if (!IsCaptureType(buffer.type) || buffer.memory != V4L2_MEMORY_MMAP)
        return -EINVAL;
    // Waits in 100 ms steps, so an unplug is seen within a tenth of a second even without a
    // notify. A non-blocking node never waits.
    while (streaming_ && done_.empty() && !nonBlocking_ && !IsGone())
        changed_.wait_for(hold, std::chrono::milliseconds(100));
    if (IsGone())
        return -ENODEV;
    if (!streaming_)
        return -EINVAL;
    if (done_.empty())
        return -EAGAIN;
    const uint32_t index = done_.front();
    done_.pop_front();
    uint64_t one = 0;
    // Generate wrote one signal for each filled buffer; one is taken back for the buffer handed
    // out here.
    if (read(eventFd_, &one, sizeof one) != sizeof one)
        return -EAGAIN;
    Buffer& state = buffers_[index];
    state.state = BufferState::Dequeued;
    Describe(index, buffer);
    buffer.bytesused = state.bytesUsed;
    buffer.flags |= state.flags;
    buffer.sequence = state.sequence;
    buffer.timestamp = state.timestamp;
    // A buffer marked to fail is still handed back with its details filled, but the call reports
    // EIO.
    return state.failsDequeue ? -EIO : 0;
}

int OpenNode::StreamOn(const int& type) {
    if (!IsCaptureType(uint32_t(type)))
        return -EINVAL;
    if (int error = TakePrivileges())
        return error;
    std::lock_guard hold(lock_);
    // STREAMON needs buffers first; a second STREAMON does nothing.
    if (buffers_.empty())
        return -EINVAL;
    if (streaming_)
        return 0;
    streaming_ = true;
    stopping_ = false;
    // The thread uses this node, and StopStreaming joins it before the buffers go.
    generator_ = std::thread([this] { Generate(); });
    return 0;
}

int OpenNode::StreamOff(const int& type) {
    if (!IsCaptureType(uint32_t(type)))
        return -EINVAL;
    if (!HasPrivileges())
        return -EBUSY;
    StopStreaming();
    return 0;
}

void OpenNode::StopStreaming() {
    {
        std::lock_guard hold(lock_);
        if (!streaming_)
            return;
        // stopping_ is set under the lock. The join happens without the lock, so the thread can
        // finish its pass.
        stopping_ = true;
    }
    changed_.notify_all();
    generator_.join();
    std::lock_guard hold(lock_);
    streaming_ = false;
    // Every buffer returns to the caller's hands, and the signals are drained, so poll stops
    // reporting frames.
    for (Buffer& buffer : buffers_)
        buffer.state = BufferState::Dequeued;
    queued_.clear();
    done_.clear();
    DrainSignals();
}

void OpenNode::Generate() {
    // The first cycle is made before the first frame is due, so that the rate holds from the
    // start; a control that changes the picture later has each frame made as it is sent.
    for (uint32_t step = 0; step < kFramesInCycle; ++step)
        camera_->Frame(streamFormat_.fourcc, streamFormat_.width, streamFormat_.height, step);
    // The period comes from the interval: 1/30 gives 33333333 ns.
    const auto period = std::chrono::nanoseconds(
        1000000000ll * streamFormat_.interval.numerator / streamFormat_.interval.denominator);
    auto next = std::chrono::steady_clock::now() + period;
    uint32_t sequence = 0;
    std::unique_lock hold(lock_);
    // wait_until returns true only once stopping_ is set. A timeout returns false and makes the
    // next frame.
    while (!changed_.wait_until(hold, next, [this] { return stopping_; })) {
        next += period;
        const auto now = std::chrono::steady_clock::now();
        // A late frame starts a new schedule from now instead of rushing to catch up.
        if (next < now)
            next = now + period;
        if (IsGone()) {
            // Wakes whoever polls, to find the error.
            Signal(1);
            changed_.notify_all();
            return;
        }
        // Without a queued buffer the frame is lost, as with a real camera; its number is not.
        const uint32_t frame = sequence++;
        // The sequence still advances, so the caller sees a gap where frames were lost.
        if (queued_.empty())
            continue;
        const uint32_t index = queued_.front();
        queued_.pop_front();
        // Made again when a control changed the picture.
        const std::shared_ptr<const Bytes> picture = camera_->Frame(
            streamFormat_.fourcc, streamFormat_.width, streamFormat_.height, frame);
        FillBuffer(index, *picture, frame);
        done_.push_back(index);
        Signal(1);
        changed_.notify_all();
    }
}

void OpenNode::FillBuffer(uint32_t index, const Bytes& frame, uint32_t sequence) {
    const CameraConfig& config = camera_->Config();
    uint8_t* target = buffers_[index].memory;
    // A frame larger than a buffer is cut at the stride.
    const size_t length = std::min<size_t>(frame.size(), bufferStride_);
    std::memcpy(target, frame.data(), length);
    Buffer& buffer = buffers_[index];
    buffer.state = BufferState::Done;
    buffer.bytesUsed = uint32_t(length);
    buffer.flags = 0;
    buffer.sequence = sequence;
    const uint32_t n = sequence + 1;
    // n counts from 1. With corruptEvery 5, frames 5, 15 and 25 are cut short, and frames 10 and
    // 20 get broken headers.
    if (streamFormat_.fourcc == kMjpeg && IsEvery(config.corruptEvery, n)) {
        // Every other damaged frame is cut short, the others have their headers broken.
        if ((n / config.corruptEvery) % 2 == 1)
            buffer.bytesUsed = uint32_t(TruncatedLength(frame));
        else
            DamageHeaders(target, length);
    }
    if (IsEvery(config.brokenEvery, n))
        buffer.flags |= V4L2_BUF_FLAG_ERROR;
    const uint32_t made = camera_->CountFrame();
    // failFrom is compared with the count CountFrame returns, not with this stream's sequence.
    buffer.failsDequeue
        = IsEvery(config.failEvery, n) || (config.failFrom > 0 && made >= config.failFrom);
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    buffer.timestamp.tv_sec = now.tv_sec;
    buffer.timestamp.tv_usec = now.tv_nsec / 1000;
}

void OpenNode::Signal(uint64_t count) {
    // A failed write is ignored; the buffer stays in done_ either way.
    if (write(eventFd_, &count, sizeof count) != sizeof count)
        return;
}

void OpenNode::DrainSignals() {
    uint64_t one = 0;
    // Reads until a read fails, so no earlier signal is left to wake a later poll.
    while (read(eventFd_, &one, sizeof one) == sizeof one) { }
}

void* OpenNode::Map(
    void* address, size_t length, int protection, int flags, off_t offset, int& error) {
    if (IsGone()) {
        error = ENODEV;
        return MAP_FAILED;
    }
    std::lock_guard hold(lock_);
    // The offset must start a whole buffer. With a 12288-byte stride, offset 12288 maps buffer 1
    // and 6000 gets EINVAL. A zero stride avoids a division by zero.
    const size_t index = bufferStride_ ? size_t(offset) / bufferStride_ : 0;
    // Private mappings are refused, so the caller sees what the generator writes.
    if (offset < 0 || index >= buffers_.size() || size_t(offset) % bufferStride_ != 0
        || length > bufferStride_ || !(flags & MAP_SHARED)) {
        error = EINVAL;
        return MAP_FAILED;
    }
    // Each buffer's own memfd is mapped from its start, so the V4L2 offset only chooses which
    // memfd.
    void* mapped = Real().mmap(address, length, protection, flags, buffers_[index].memoryFd, 0);
    if (mapped == MAP_FAILED)
        error = errno;
    return mapped;
}

} // namespace v4l2_emulator
