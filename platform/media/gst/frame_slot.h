// The hand-over of frames from the renderer's streaming thread to the window thread. The streaming
// thread offers each frame and never waits; a frame not yet painted when a newer one comes is
// replaced. At most one paint request is outstanding at a time. The window's video surface paints
// from it, and a frame probe, where one is installed, is told of each fresh frame painted.
#pragma once

#include <functional>
#include <mutex>

#include "platform/media/gst/gst_handles.h"
#include "platform/window/video_surface.h"

#include <gst/video/video.h>

namespace platform::media::gst {

class FrameSlot final : public platform::window::VideoPictureSource {
public:
    struct Frame {
        SampleHandle sample;
        ClockHandle clock; // the pipeline's clock, to tell the frame's age at its paint
        GstClockTime baseTime = 0;
    };

    ~FrameSlot() override;

    // Streaming thread: keeps `frame` as the newest and asks for a paint unless one is pending.
    void Offer(Frame frame);
    // Drops every frame.
    void Clear();

    // Window thread. Setting a request drops an outstanding one.
    void SetPaintRequest(std::function<void()> request) override;
    // The newest frame when one came since the last paint, else the one painted last.
    bool BeginPaint(platform::window::VideoPicture* picture) override;
    void EndPaint() override;

private:
    std::mutex lock_;
    Frame pending_;
    bool paintRequested_ = false;
    std::function<void()> request_;
    // Window thread only.
    Frame shown_;
    GstVideoFrame mapped_ {};
    platform::window::VideoPicture picture_; // of mapped_
    bool isMapped_ = false;
    bool shownIsFresh_ = false;
};

} // namespace platform::media::gst
