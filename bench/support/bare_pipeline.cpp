/*
 * Wraps a pipeline built from gst-launch text, owning one reference to it and keeping the latest
 * failure's text in error_. Every method checks for a null pipeline, which is what a failed parse
 * leaves. The bus and message handles release themselves on each return path. Free helpers start
 * GStreamer and read a sink's rendered count.
 */
#include "bench/support/bare_pipeline.h"

#include <memory>

#include "bench/support/source_frames.h"

namespace bench {
namespace {

struct MessageUnref {
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};
using MessageHandle = std::unique_ptr<GstMessage, MessageUnref>;

struct ObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
using BusHandle = std::unique_ptr<GstBus, ObjectUnref>;

// Only the GError's message is kept; the debug text is freed unread.
std::string ErrorText(GstMessage* message) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    g_free(debug);
    return text;
}

} // namespace

void StartGStreamer() {
    gst_init(nullptr, nullptr);
    StartCountingSourceFrames();
}

long SinkRenderedFrames(GstElement* sink) {
    if (!sink)
        return 0;
    GstStructure* stats = nullptr;
    // "stats" comes back as a copy that this function frees.
    g_object_get(sink, "stats", &stats, nullptr);
    if (!stats)
        return 0;
    guint64 rendered = 0;
    gst_structure_get_uint64(stats, "rendered", &rendered);
    gst_structure_free(stats);
    return static_cast<long>(rendered);
}

BarePipeline::BarePipeline(const std::string& description) {
    GError* failure = nullptr;
    GstElement* made = gst_parse_launch(description.c_str(), &failure);
    // On a parse error, anything partly built is dropped and pipeline_ stays null.
    if (failure) {
        error_ = failure->message;
        g_clear_error(&failure);
        if (made)
            gst_object_unref(made);
        return;
    }
    // ref_sink turns the floating reference into the one the pipeline_ field owns.
    pipeline_ = GST_ELEMENT(gst_object_ref_sink(made));
}

BarePipeline::~BarePipeline() {
    if (!pipeline_)
        return;
    // The pipeline is taken to the null state before its last reference goes.
    Stop();
    gst_object_unref(pipeline_);
}

GstElement* BarePipeline::Element(const char* name) const {
    if (!pipeline_)
        return nullptr;
    // The lookup returns a new reference; dropping it leaves a pointer borrowed from the pipeline.
    GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline_), name);
    if (element)
        gst_object_unref(element); // the pipeline keeps its own reference
    return element;
}

bool BarePipeline::Play() {
    if (!pipeline_)
        return false;
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        error_ = "the pipeline refused to play";
        return false;
    }
    return true;
}

bool BarePipeline::Finish(int timeoutMs) {
    if (!pipeline_)
        return false;
    gst_element_send_event(pipeline_, gst_event_new_eos());
    BusHandle bus(gst_element_get_bus(pipeline_));
    // Waits for whichever comes first, end of stream or an error; 5000 ms becomes 5,000,000,000
    // ns.
    MessageHandle message(
        gst_bus_timed_pop_filtered(bus.get(), static_cast<GstClockTime>(timeoutMs) * GST_MSECOND,
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    if (!message) {
        error_ = "end of stream did not arrive in time";
        return false;
    }
    if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
        error_ = ErrorText(message.get());
        return false;
    }
    return true;
}

void BarePipeline::Stop() {
    if (pipeline_)
        gst_element_set_state(pipeline_, GST_STATE_NULL);
}

bool BarePipeline::TakeBusError() {
    if (!pipeline_)
        return false;
    BusHandle bus(gst_element_get_bus(pipeline_));
    // Pops one error message without waiting; other messages stay on the bus.
    MessageHandle message(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
    if (!message)
        return false;
    error_ = ErrorText(message.get());
    return true;
}

} // namespace bench
