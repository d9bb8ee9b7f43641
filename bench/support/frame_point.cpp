/*
 * Attaches to one kind of point in a pipeline and turns each frame passing it into a count and an
 * age. AtRender connects to a fakesink's handoff signal, AtPad adds a buffer probe, and
 * AtReturnFrom registers with WatchPushes on the pad that feeds the sink. Each kind is taken once,
 * and later calls for it are ignored. Every callback runs on a streaming thread and ends in Count,
 * which updates the tally under the mutex and wakes WaitForFrames; Read and Reset use the same
 * mutex. The destructor detaches each callback before it drops that callback's references.
 */
#include "bench/support/frame_point.h"

#include <algorithm>
#include <chrono>

#include "bench/support/process_usage.h"
#include "bench/support/push_watch.h"

namespace bench {
namespace {

// How old a frame stamped `pts` is on `element`'s clock, in milliseconds, with the segment that
// `pad` carries; 0 when that cannot be told.
double AgeMs(GstElement* element, GstPad* pad, GstClockTime pts) {
    if (!GST_CLOCK_TIME_IS_VALID(pts))
        return 0;
    GstClock* clock = gst_element_get_clock(element);
    if (!clock)
        return 0;
    // Now as running time, which is clock time minus base time; for example, clock 10.5 s with
    // base 10.0 s gives 0.5 s.
    GstClockTime now = gst_clock_get_time(clock) - gst_element_get_base_time(element);
    gst_object_unref(clock);
    GstClockTime captured = pts;
    // The time stamp is turned into running time with the pad's segment; without a sticky segment
    // the raw stamp is used. For example, pts 0.48 s in a segment starting at 0, with now at 0.5
    // s, gives 20 ms.
    if (GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0)) {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        captured = gst_segment_to_running_time(segment, GST_FORMAT_TIME, captured);
        gst_event_unref(event);
    }
    // A frame outside the segment, or stamped later than now, gets age 0 but is still counted.
    if (captured == GST_CLOCK_TIME_NONE || now < captured)
        return 0;
    return static_cast<double>(now - captured) / 1e6;
}

} // namespace

FramePoint::~FramePoint() {
    if (sink_) {
        g_signal_handler_disconnect(sink_, handoff_);
        gst_object_unref(sink_);
    }
    if (pad_) {
        gst_pad_remove_probe(pad_, probe_);
        gst_object_unref(pad_);
    }
    if (pushedPad_) {
        UnwatchPushes(pushedPad_);
        gst_object_unref(pushedPad_);
        gst_object_unref(returnSink_);
    }
}

void FramePoint::AtRender(GstElement* sink) {
    if (!sink || sink_)
        return;
    sink_ = GST_ELEMENT(gst_object_ref(sink));
    // The handoff signal is emitted only once signal-handoffs is set.
    g_object_set(sink, "signal-handoffs", TRUE, nullptr);
    handoff_ = g_signal_connect(sink, "handoff", G_CALLBACK(OnHandoff), this);
}

void FramePoint::AtPad(GstElement* element, const char* padName) {
    if (!element || pad_)
        return;
    pad_ = gst_element_get_static_pad(element, padName);
    if (pad_)
        probe_ = gst_pad_add_probe(pad_, GST_PAD_PROBE_TYPE_BUFFER, OnBuffer, this, nullptr);
}

void FramePoint::AtReturnFrom(GstElement* sink) {
    if (!sink || pushedPad_)
        return;
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    if (!sinkPad)
        return;
    // The peer pad is the one pushing into the sink; its push returns only after the sink's chain
    // has finished.
    pushedPad_ = gst_pad_get_peer(sinkPad);
    gst_object_unref(sinkPad);
    if (!pushedPad_)
        return;
    // Referenced because OnReturned uses this sink's clock and base time.
    returnSink_ = GST_ELEMENT(gst_object_ref(sink));
    WatchPushes(pushedPad_, OnReturned, this);
}

void FramePoint::OnReturned(GstPad* pad, GstClockTime pts, void* self) {
    auto* point = static_cast<FramePoint*>(self);
    point->Count(AgeMs(point->returnSink_, pad, pts));
}

void FramePoint::OnHandoff(GstElement* sink, GstBuffer* buffer, GstPad* pad, gpointer self) {
    static_cast<FramePoint*>(self)->Count(AgeMs(sink, pad, GST_BUFFER_PTS(buffer)));
}

GstPadProbeReturn FramePoint::OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
    // The parent is fetched with a reference for each buffer to reach its clock; a pad without a
    // parent is not counted.
    GstElement* element = gst_pad_get_parent_element(pad);
    if (element) {
        GstClockTime pts = GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info));
        static_cast<FramePoint*>(self)->Count(AgeMs(element, pad, pts));
        gst_object_unref(element);
    }
    return GST_PAD_PROBE_OK;
}

void FramePoint::Count(double ageMs) {
    double now = BootClockSeconds();
    {
        std::lock_guard guard(lock_);
        // Set only once; Reset keeps it.
        if (tally_.firstBootSeconds < 0)
            tally_.firstBootSeconds = now;
        ++tally_.frames;
        tally_.latencySumMs += ageMs;
        tally_.latencyMaxMs = std::max(tally_.latencyMaxMs, ageMs);
    }
    // Notified after the lock is released, so a woken waiter does not block on the mutex.
    passed_.notify_all();
}

FrameTally FramePoint::Read() const {
    std::lock_guard guard(lock_);
    return tally_;
}

void FramePoint::Reset() {
    std::lock_guard guard(lock_);
    double first = tally_.firstBootSeconds;
    tally_ = {};
    tally_.firstBootSeconds = first;
}

bool FramePoint::WaitForFrames(long frames, double timeoutSeconds) const {
    std::unique_lock guard(lock_);
    // The predicate is checked before waiting and after each wake. It returns true at once when
    // enough frames have passed since the last Reset, and spurious wakeups do not end the wait.
    return passed_.wait_for(guard, std::chrono::duration<double>(timeoutSeconds),
        [&] { return tally_.frames >= frames; });
}

} // namespace bench
