#include "platform/media/gst/camera_read_retry.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <linux/videodev2.h>
#include <sys/ioctl.h>

namespace platform::media::gst {
namespace {

// A read that fails this many times in a row, each time with no frame after opening the camera
// again, ends the preview.
constexpr int kRetriesWithoutFrame = 3;

// How long the outputs may take to let go of the frames of the old stream, and how often that is
// looked at.
constexpr auto kReleaseTimeout = std::chrono::seconds(1);
constexpr auto kReleasePause = std::chrono::milliseconds(5);

constexpr const char* kWatchKey = "camlark-camera-reads";

struct ReadWatch {
    ReadWatch() { g_weak_ref_init(&pool, nullptr); }
    ~ReadWatch() { g_weak_ref_clear(&pool); }
    ReadWatch(const ReadWatch&) = delete;
    ReadWatch& operator=(const ReadWatch&) = delete;

    // The pool of the frames the source gives. The driver's buffers, and the device with them,
    // stay taken until the pool is gone: until every frame of it has left the outputs.
    GWeakRef pool;
    std::atomic<GstBufferPool*> poolSeen { nullptr };
    // A read failed; the source's end of stream that follows is held back.
    std::atomic<bool> failing { false };
    std::atomic<int> retriesWithoutFrame { 0 };
    // The window thread is opening the source again; what the source reports meanwhile is the
    // answer to that, which RetryCameraRead reads from the state change itself.
    std::atomic<bool> opening { false };
};

// The text Linux gave for the last failed read of a camera on this thread, logged by the V4L2
// plugin's buffer allocator as "failed dequeuing a <memory> buffer: <strerror>" just before the
// source reports the failure without it. The log names the allocator, which belongs to no
// element, so the text waits on the streaming thread that logs it and then reports the failure,
// and goes on from there as the reason of the bus's notice.
thread_local std::string lastReadError;

constexpr const char* kAllocatorCategory = "v4l2allocator";
constexpr const char* kDequeueFailure = "failed dequeuing a ";

void RecordReadError(GstDebugCategory* category, GstDebugLevel level, const gchar*, const gchar*,
    gint, GObject*, GstDebugMessage* message, gpointer) {
    if (level != GST_LEVEL_ERROR
        || std::strcmp(gst_debug_category_get_name(category), kAllocatorCategory) != 0)
        return;
    const std::string text = gst_debug_message_get(message);
    const size_t reason = text.rfind(": ");
    if (text.rfind(kDequeueFailure, 0) == 0 && reason != std::string::npos)
        lastReadError = text.substr(reason + 2);
}

// The allocator logs its failed reads at the error level, which is off unless asked for. Its
// category is made only with the first allocator, so the level is set by name; a level the user
// asked for in GST_DEBUG is left as it is.
void ListenToReadErrors() {
    static std::once_flag once;
    std::call_once(once, [] {
        gst_debug_add_log_function(RecordReadError, nullptr, nullptr);
        const char* asked = std::getenv("GST_DEBUG");
        if (gst_debug_get_default_threshold() < GST_LEVEL_ERROR
            && (!asked || !std::strstr(asked, "v4l2")))
            gst_debug_set_threshold_for_name(kAllocatorCategory, GST_LEVEL_ERROR);
    });
}

// Linux's reason when the camera's node itself fails (an unplugged camera answers every call with
// ENODEV), for a source that reports a failed read without one, as after a poll error.
std::string DeviceFailure(GstElement* source) {
    int fd = -1;
    g_object_get(source, "device-fd", &fd, nullptr);
    v4l2_capability capability {};
    if (fd < 0 || ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0)
        return {};
    return g_strerror(errno);
}

ReadWatch* WatchOf(GstObject* object) {
    if (!object || !GST_IS_ELEMENT(object))
        return nullptr;
    return static_cast<ReadWatch*>(g_object_get_data(G_OBJECT(object), kWatchKey));
}

GstPadProbeReturn WatchOutput(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* watch = static_cast<ReadWatch*>(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBufferPool* pool = GST_PAD_PROBE_INFO_BUFFER(info)->pool;
        if (pool && watch->poolSeen.exchange(pool) != pool)
            g_weak_ref_set(&watch->pool, pool);
        watch->retriesWithoutFrame = 0;
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event)
        return GST_PAD_PROBE_OK;
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_EOS:
        return watch->failing ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    default:
        return GST_PAD_PROBE_OK;
    }
}

} // namespace

void WatchCameraReads(GstElement* source) {
    ListenToReadErrors();
    auto* watch = new ReadWatch;
    g_object_set_data_full(G_OBJECT(source), kWatchKey, watch,
        [](gpointer data) { delete static_cast<ReadWatch*>(data); });
    PadHandle output = PadHandle::Adopt(gst_element_get_static_pad(source, "src"));
    gst_pad_add_probe(output.get(),
        GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        WatchOutput, watch, nullptr);
}

CameraReadError ClassifyCameraReadError(GstMessage* message) {
    ReadWatch* watch = WatchOf(GST_MESSAGE_SRC(message));
    if (!watch || GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR)
        return {};
    if (watch->opening)
        return { CameraReadError::Kind::Follows, {} };
    if (watch->failing && lastReadError.empty())
        return { CameraReadError::Kind::Follows, {} };
    if (lastReadError.empty())
        lastReadError = DeviceFailure(GST_ELEMENT(GST_MESSAGE_SRC(message)));
    if (lastReadError.empty())
        return {};
    CameraReadError error;
    error.reason = std::move(lastReadError);
    lastReadError.clear();
    watch->failing = true;
    // Linux names EIO as the read error of a driver that may stream on, as after a signal loss.
    const bool passing = error.reason == g_strerror(EIO);
    error.kind = passing && watch->retriesWithoutFrame < kRetriesWithoutFrame
        ? CameraReadError::Kind::Retry
        : CameraReadError::Kind::Fatal;
    return error;
}

bool RetryCameraRead(GstElement* source) {
    ReadWatch* watch = WatchOf(GST_OBJECT(source));
    if (!watch)
        return false;
    ++watch->retriesWithoutFrame;
    watch->opening = true;
    gst_element_set_state(source, GST_STATE_NULL);
    watch->failing = false;
    // A driver refuses a new stream, as busy, while buffers of the old one are taken.
    const auto deadline = std::chrono::steady_clock::now() + kReleaseTimeout;
    for (;;) {
        auto* pool = static_cast<GstBufferPool*>(g_weak_ref_get(&watch->pool));
        if (!pool)
            break;
        gst_object_unref(pool);
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kReleasePause);
    }
    watch->poolSeen = nullptr;
    const bool opened = gst_element_sync_state_with_parent(source);
    watch->opening = false;
    if (!opened) {
        watch->failing = true;
        gst_element_set_state(source, GST_STATE_NULL);
    }
    return opened;
}

} // namespace platform::media::gst
