#include "platform/media/gst/native_video_sink.h"

#include "platform/media/frame_probe.h"
#include "platform/media/gst/frame_age.h"
#include "platform/media/gst/x11_errors.h"
#include "platform/window/video_surface.h"

namespace platform::media::gst {

std::unique_ptr<NativeVideoSink> NativeVideoSink::Create() {
    if (!platform::window::VideoSurface::NativeSurfacesAvailable())
        return nullptr;
    PassOverX11Errors();
    std::unique_ptr<NativeVideoSink> sink(new NativeVideoSink());
    sink->scaler_ = MakeElement("videoscale");
    sink->scaledSize_ = MakeElement("capsfilter");
    sink->sink_ = MakeElement("ximagesink");
    if (!sink->scaler_ || !sink->scaledSize_ || !sink->sink_)
        return nullptr;
    // A window of another shape than the picture's (resized by the user) gets the picture scaled
    // with its shape kept and black bars on the sides left over. At the camera's own size the
    // scaler passes each frame through untouched.
    g_object_set(sink->scaler_.get(), "add-borders", TRUE, nullptr);
    // The frames come at the window's size: nothing to scale or to keep in proportion. Input
    // events are the window framework's. The sink keeps its own current picture for exposes; a
    // last sample besides would be a deep copy of a whole frame whenever its pool is drained.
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

void NativeVideoSink::ScaleTo(int width, int height) {
    CapsHandle caps = CapsHandle::Adopt(width > 0 && height > 0
            ? gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width, "height", G_TYPE_INT,
                height, "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr)
            : gst_caps_new_any());
    GstCaps* current = nullptr;
    g_object_get(scaledSize_.get(), "caps", &current, nullptr);
    CapsHandle held = CapsHandle::Adopt(current);
    if (!held || !gst_caps_is_equal(held.get(), caps.get()))
        g_object_set(scaledSize_.get(), "caps", caps.get(), nullptr);
}

void NativeVideoSink::WithLastFrame(
    const std::function<void(const platform::window::VideoPicture&)>& use) {
    BufferHandle buffer;
    GstVideoInfo layout;
    {
        std::lock_guard guard(lastLock_);
        buffer = last_;
        layout = lastLayout_;
    }
    GstVideoFrame frame;
    if (!buffer || GST_VIDEO_INFO_FORMAT(&layout) != GST_VIDEO_FORMAT_BGRx
        || !gst_video_frame_map(&frame, &layout, buffer.get(), GST_MAP_READ))
        return;
    platform::window::VideoPicture picture;
    picture.pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    picture.width = GST_VIDEO_FRAME_WIDTH(&frame);
    picture.height = GST_VIDEO_FRAME_HEIGHT(&frame);
    picture.stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    use(picture);
    gst_video_frame_unmap(&frame);
}

void NativeVideoSink::Forget() {
    BufferHandle dropped;
    std::lock_guard guard(lastLock_);
    dropped = std::move(last_);
    last_ = {};
}

GstPadProbeReturn NativeVideoSink::OnData(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
    auto* sink = static_cast<NativeVideoSink*>(self);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (platform::media::FrameProbe* probe = platform::media::InstalledFrameProbe())
            sink->Tell(probe, pad, buffer);
        sink->Keep(buffer);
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

// Runs on the streaming thread: the frame the sink draws now is the one to show when it stops. The
// one it replaces is let go of outside the lock.
void NativeVideoSink::Keep(GstBuffer* buffer) {
    BufferHandle dropped = BufferHandle::Ref(buffer);
    std::lock_guard guard(lastLock_);
    std::swap(dropped, last_);
    lastLayout_ = layout_;
}

// Runs on the streaming thread, just before the sink hands the frame to the X server.
void NativeVideoSink::Tell(platform::media::FrameProbe* probe, GstPad* pad, GstBuffer* buffer) {
    probe->Arrived(false);
    ClockHandle clock = ClockHandle::Adopt(gst_element_get_clock(sink_.get()));
    GstEvent* segmentEvent = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    const GstSegment* segment = nullptr;
    if (segmentEvent)
        gst_event_parse_segment(segmentEvent, &segment);
    double age = FrameAgeMs(clock.get(), gst_element_get_base_time(sink_.get()), segment, buffer);
    if (segmentEvent)
        gst_event_unref(segmentEvent);
    GstVideoFrame frame;
    if (!probe->WantsPixels() || !hasLayout_
        || GST_VIDEO_INFO_FORMAT(&layout_) != GST_VIDEO_FORMAT_BGRx
        || !gst_video_frame_map(&frame, &layout_, buffer, GST_MAP_READ)) {
        probe->Painted(age, nullptr);
        return;
    }
    platform::media::PaintedPicture picture;
    picture.pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    picture.width = GST_VIDEO_FRAME_WIDTH(&frame);
    picture.height = GST_VIDEO_FRAME_HEIGHT(&frame);
    picture.stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    probe->Painted(age, &picture);
    gst_video_frame_unmap(&frame);
}

} // namespace platform::media::gst
