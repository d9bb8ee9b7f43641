/*
 * Tells a caller when a buffer pushed out of a chosen pad has come back, that is, when its push
 * returned after everything downstream ran. A GStreamer tracer, created on the first WatchPushes
 * and never released, supplies two hooks. Its pad-push-pre hook notes the pad and the buffer's pts
 * in thread-local variables. Its pad-push-post hook calls the registered callback with that pts.
 * The watch list is shared by all threads under one mutex, and UnwatchPushes removes every entry
 * for a pad.
 */
#include "bench/support/push_watch.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace bench {
namespace {

struct Watch {
    GstPad* pad;
    PushReturned returned;
    void* data;
};

std::mutex watchesLock;
std::vector<Watch> watches;

// The buffer a thread is pushing out of a watched pad, until the push returns.
thread_local GstPad* pushingPad = nullptr;
// Thread-local because each streaming thread has its own push in progress, and the pre and post
// hooks of one push run on that thread.
thread_local GstClockTime pushingPts = GST_CLOCK_TIME_NONE;

struct PushTracer {
    GstTracer parent;
};
struct PushTracerClass {
    GstTracerClass parent;
};

G_DEFINE_TYPE(PushTracer, push_tracer, GST_TYPE_TRACER)

bool IsWatched(GstPad* pad, Watch* found) {
    // The entry is copied out, so the callback later runs without the lock held.
    std::lock_guard guard(watchesLock);
    auto at = std::find_if(
        watches.begin(), watches.end(), [pad](const Watch& watch) { return watch.pad == pad; });
    if (at == watches.end())
        return false;
    *found = *at;
    return true;
}

void OnPushPre(GstTracer*, guint64, GstPad* pad, GstBuffer* buffer) {
    Watch watch {};
    if (!IsWatched(pad, &watch))
        return;
    pushingPad = pad;
    pushingPts = GST_BUFFER_PTS(buffer);
}

void OnPushPost(GstTracer*, guint64, GstPad* pad, GstFlowReturn) {
    Watch watch {};
    // A pad unwatched while its push is in progress gets no callback.
    if (pad != pushingPad || !IsWatched(pad, &watch))
        return;
    pushingPad = nullptr;
    watch.returned(pad, pushingPts, watch.data);
}

void push_tracer_class_init(PushTracerClass*) { }

// The hooks are registered on the instance as it is created, so they act from the first
// WatchPushes on.
void push_tracer_init(PushTracer* self) {
    gst_tracing_register_hook(GST_TRACER(self), "pad-push-pre", G_CALLBACK(OnPushPre));
    gst_tracing_register_hook(GST_TRACER(self), "pad-push-post", G_CALLBACK(OnPushPost));
}

} // namespace

void WatchPushes(GstPad* pad, PushReturned returned, void* data) {
    static GstTracer* tracer = nullptr; // kept for the life of the process, as the hooks are
    if (!tracer)
        tracer = GST_TRACER(g_object_ref_sink(g_object_new(push_tracer_get_type(), nullptr)));
    std::lock_guard guard(watchesLock);
    watches.push_back({ pad, returned, data });
}

void UnwatchPushes(GstPad* pad) {
    std::lock_guard guard(watchesLock);
    // Removes every entry for the pad, including duplicates from repeated WatchPushes calls.
    std::erase_if(watches, [pad](const Watch& watch) { return watch.pad == pad; });
}

} // namespace bench
