#include "bench/support/capture_stamps.h"

#include <gst/gst.h>

#include <cstdint>
#include <cstring>
#include <ctime>

#include "bench/support/bare_pipeline.h"

namespace bench {
namespace {

uint64_t MonotonicNs() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

GstPadProbeReturn Stamp(GstPad*, GstPadProbeInfo* info, gpointer) {
    GstBuffer* frame = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = frame;
    const uint64_t now = MonotonicNs();
    gst_buffer_fill(frame, 0, &now, sizeof now);
    return GST_PAD_PROBE_OK;
}

bool IsPipeWireSource(GstPad* pad) {
    GstObject* parent = GST_OBJECT_PARENT(pad);
    if (!GST_PAD_IS_SRC(pad) || !parent || !GST_IS_ELEMENT(parent))
        return false;
    GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(parent));
    return factory
        && std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "pipewiresrc")
        == 0;
}

// The stamp, a moment on the monotonic clock, as running time of the reading pipeline: its clock
// now less the time passed since the stamp, less the pipeline's base time.
void ReadStamp(GstTracer*, guint64, GstPad* pad, GstBuffer* frame) {
    if (!IsPipeWireSource(pad) || !gst_buffer_is_writable(frame))
        return;
    uint64_t stamp = 0;
    if (gst_buffer_extract(frame, 0, &stamp, sizeof stamp) != sizeof stamp)
        return;
    GstElement* source = GST_ELEMENT(GST_OBJECT_PARENT(pad));
    GstClock* clock = gst_element_get_clock(source);
    if (!clock)
        return;
    const GstClockTime now = gst_clock_get_time(clock);
    const uint64_t since = MonotonicNs() - stamp;
    const GstClockTime base = gst_element_get_base_time(source);
    gst_object_unref(clock);
    if (stamp == 0 || since > now || now - since < base)
        return;
    GST_BUFFER_PTS(frame) = now - since - base;
}

struct StampTracer {
    GstTracer parent;
};
struct StampTracerClass {
    GstTracerClass parent;
};

G_DEFINE_TYPE(StampTracer, stamp_tracer, GST_TYPE_TRACER)

void stamp_tracer_class_init(StampTracerClass*) { }

void stamp_tracer_init(StampTracer* self) {
    gst_tracing_register_hook(GST_TRACER(self), "pad-push-pre", G_CALLBACK(ReadStamp));
}

} // namespace

PipeWireCameraProducer::PipeWireCameraProducer(const CameraMode& mode, const std::string& name,
    const std::string& description, Stamps stamps) {
    StartGStreamer();
    // As the tests' producers: a format PipeWire can describe, a leaky queue, and a node that is
    // not paused while no program reads it. A stamping source draws into memory of its own, which
    // the sink copies into PipeWire's buffers: PipeWire takes its buffers back when a reader
    // leaves, and a frame stamped in one then would be written into memory no longer there. Its
    // sink hands each frame on as it comes, as a camera's producer does: a synchronised sink would
    // hold it until its time plus the pipeline's latency (53 ms at 30 fps) after the stamp.
    const bool stamped = stamps == Stamps::Stamped;
    pipeline_ = std::make_unique<BarePipeline>("videotestsrc name=camera is-live=true pattern="
        + mode.pattern + " ! video/x-raw,format=" + mode.format + ",width="
        + std::to_string(mode.width) + ",height=" + std::to_string(mode.height) + ",framerate="
        + std::to_string(mode.fps) + "/1 ! " + (stamped ? "identity drop-allocation=true ! " : "")
        + "queue leaky=downstream max-size-buffers=2 ! pipewiresink mode=provide "
        + (stamped ? "sync=false " : "")
        + "stream-properties=\"props,media.class=Video/Source,media.role=Camera,node.name=" + name
        + ",node.description=\\\"" + description + "\\\",node.pause-on-idle=false\"");
    if (!pipeline_->valid()) {
        error_ = pipeline_->error();
        return;
    }
    if (!stamped)
        return;
    GstPad* output = gst_element_get_static_pad(pipeline_->Element("camera"), "src");
    gst_pad_add_probe(output, GST_PAD_PROBE_TYPE_BUFFER, Stamp, nullptr, nullptr);
    gst_object_unref(output);
}

PipeWireCameraProducer::~PipeWireCameraProducer() {
    if (pipeline_)
        pipeline_->Stop();
}

bool PipeWireCameraProducer::Start() {
    if (!pipeline_->valid())
        return false;
    if (!pipeline_->Play()) {
        pipeline_->TakeBusError();
        error_ = pipeline_->error();
        return false;
    }
    return true;
}

void StartReadingCaptureStamps() {
    static GstTracer* tracer = nullptr; // kept for the life of the process, as the hooks are
    if (!tracer)
        tracer = GST_TRACER(g_object_ref_sink(g_object_new(stamp_tracer_get_type(), nullptr)));
}

} // namespace bench
