/*
 * Counts the buffers that camera and test sources push, in any pipeline of the process. A
 * GStreamer tracer subclass registers a "pad-push-pre" hook when its instance is created. The hook
 * runs on the pushing thread before each push and adds one to a process-wide atomic for source
 * pads whose element was made by the "videotestsrc", "v4l2src" or "pipewiresrc" factory.
 * StartCountingSourceFrames creates that tracer once, and SourceFramesSoFar reads the count.
 */
#include "bench/support/source_frames.h"

#include <gst/gst.h>

#include <atomic>
#include <cstring>

namespace bench {
namespace {

std::atomic<long> pushed { 0 };

struct FrameTracer {
    GstTracer parent;
};
struct FrameTracerClass {
    GstTracerClass parent;
};

G_DEFINE_TYPE(FrameTracer, frame_tracer, GST_TYPE_TRACER)

bool IsTestSource(GstPad* pad) {
    // Pads that belong to no element, or whose element has no factory, are never counted.
    GstObject* parent = GST_OBJECT_PARENT(pad);
    if (!parent || !GST_IS_ELEMENT(parent))
        return false;
    GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(parent));
    if (!factory)
        return false;
    const char* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    return std::strcmp(name, "videotestsrc") == 0 || std::strcmp(name, "v4l2src") == 0
        || std::strcmp(name, "pipewiresrc") == 0;
}

void OnPadPush(GstTracer*, guint64, GstPad* pad, GstBuffer*) {
    if (GST_PAD_IS_SRC(pad) && IsTestSource(pad))
        pushed.fetch_add(1, std::memory_order_relaxed);
}

void frame_tracer_class_init(FrameTracerClass*) { }

void frame_tracer_init(FrameTracer* self) {
    gst_tracing_register_hook(GST_TRACER(self), "pad-push-pre", G_CALLBACK(OnPadPush));
}

} // namespace

bool StartCountingSourceFrames() {
    static GstTracer* tracer = nullptr; // kept for the life of the process, as the hooks are
    // The tracer is created only on the first call, so repeated calls do not register the hook
    // twice.
    if (!tracer)
        tracer = GST_TRACER(g_object_ref_sink(g_object_new(frame_tracer_get_type(), nullptr)));
    return tracer != nullptr;
}

long SourceFramesSoFar() {
    return pushed.load(std::memory_order_relaxed);
}

} // namespace bench
