// The hand-over of frames from the renderer's streaming thread to the window thread. The streaming
// thread offers each frame and never waits; a frame not yet painted when a newer one comes is
// replaced. At most one paint request is outstanding at a time.
#pragma once

#include <functional>
#include <mutex>

#include "platform/media/gst/gst_handles.h"

namespace platform::media::gst {

class FrameSlot {
public:
    struct Frame {
        SampleHandle sample;
        ClockHandle clock; // the pipeline's clock, to tell the frame's age at its paint
        GstClockTime baseTime = 0;
    };

    // Streaming thread: keeps `frame` as the newest and asks for a paint unless one is pending.
    void Offer(Frame frame);
    // Window thread: the frame to paint, the newest when one came since the last paint (then
    // *fresh is true and the paint request is done), else the one painted last; null when none.
    const Frame* TakeForPaint(bool* fresh);
    // Window thread: how a paint is requested (posts to the window thread; must not block), or
    // nothing when there is no window. Setting it drops an outstanding request.
    void SetPaintRequest(std::function<void()> request);
    // Drops every frame.
    void Clear();

private:
    std::mutex lock_;
    Frame pending_;
    bool paintRequested_ = false;
    std::function<void()> request_;
    Frame shown_; // window thread only
};

} // namespace platform::media::gst
