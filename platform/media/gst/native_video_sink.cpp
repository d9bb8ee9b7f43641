#include "platform/media/gst/native_video_sink.h"

#include "platform/media/gst/frame_age.h"
#include "platform/media/gst/x11_errors.h"
#include "platform/media/render_statistics.h"
#include "platform/window/video_surface.h"

namespace platform::media::gst {

std::unique_ptr<NativeVideoSink> NativeVideoSink::Create() {
    if (!platform::window::VideoSurface::NativeSurfacesAvailable())
        return nullptr;
    PassOverX11Errors();
    std::unique_ptr<NativeVideoSink> sink(new NativeVideoSink());
    sink->sink_ = MakeElement("ximagesink");
    if (!sink->sink_)
        return nullptr;
    // The window is the picture's size: nothing to scale or to keep in proportion. Input events
    // are the window framework's. The sink keeps its own current picture for exposes; a last
    // sample besides would be a deep copy of a whole frame whenever its pool is drained.
    g_object_set(sink->sink_.get(), "sync", FALSE, "handle-events", FALSE, "force-aspect-ratio",
        FALSE, "enable-last-sample", FALSE, nullptr);
    PadHandle input = PadHandle::Adopt(gst_element_get_static_pad(sink->sink_.get(), "sink"));
    gst_pad_add_probe(input.get(),
        GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM), OnData,
        sink.get(), nullptr);
    return sink;
}

NativeVideoSink::~NativeVideoSink() {
    if (sink_)
        gst_element_set_state(sink_.get(), GST_STATE_NULL);
}

void NativeVideoSink::DrawInto(uintptr_t handle) {
    gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink_.get()), handle);
}

void NativeVideoSink::Expose() {
    gst_video_overlay_expose(GST_VIDEO_OVERLAY(sink_.get()));
}

GstPadProbeReturn NativeVideoSink::OnData(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
    auto* sink = static_cast<NativeVideoSink*>(self);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        sink->Count(pad, GST_PAD_PROBE_INFO_BUFFER(info));
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        sink->hasLayout_ = gst_video_info_from_caps(&sink->layout_, caps);
    }
    return GST_PAD_PROBE_OK;
}

// Runs on the streaming thread, just before the sink hands the frame to the X server.
void NativeVideoSink::Count(GstPad* pad, GstBuffer* buffer) {
    CountFrameArrived(false);
    ClockHandle clock = ClockHandle::Adopt(gst_element_get_clock(sink_.get()));
    GstEvent* segmentEvent = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    const GstSegment* segment = nullptr;
    if (segmentEvent)
        gst_event_parse_segment(segmentEvent, &segment);
    double age = FrameAgeMs(clock.get(), gst_element_get_base_time(sink_.get()), segment, buffer);
    if (segmentEvent)
        gst_event_unref(segmentEvent);
    long centre = -1;
    GstVideoFrame frame;
    if (hasLayout_ && GST_VIDEO_INFO_FORMAT(&layout_) == GST_VIDEO_FORMAT_BGRx
        && gst_video_frame_map(&frame, &layout_, buffer, GST_MAP_READ)) {
        centre = CentreColourOf(
            static_cast<const unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
            GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
            GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
        gst_video_frame_unmap(&frame);
    }
    CountFramePainted(age, centre);
}

} // namespace platform::media::gst
