// The renderer's sink where the window system has native windows: each frame goes from the
// streaming thread straight into the video surface's window through X shared memory
// (ximagesink), with no copy for the window framework and no hop to its thread. A frame probe,
// where one is installed, is told of every frame that reaches the sink as painted. The sink draws
// each frame as it comes, unscaled: a scaler before it gives the frames the window's size in the
// window system's pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/media/frame_probe.h"
#include "platform/media/gst/gst_handles.h"
#include "platform/window/video_surface.h"

#include <gst/video/video.h>

namespace platform::media::gst {

class NativeVideoSink {
public:
    // A sink, or null where there are no native video surfaces or the element is missing.
    static std::unique_ptr<NativeVideoSink> Create();
    ~NativeVideoSink();
    NativeVideoSink(const NativeVideoSink&) = delete;
    NativeVideoSink& operator=(const NativeVideoSink&) = delete;

    GstElement* Element() const { return sink_.get(); }
    // Draws into the native window `handle` from now on. Call it before the sink gets its first
    // frame, and again before each run: a stopped sink forgets its window, and a sink without a
    // window opens one of its own.
    void DrawInto(uintptr_t handle);
    // Draws the last frame again: the window was exposed.
    void Expose();
    // Tells the sink's frames the size `width` x `height` in the window system's pixels from now
    // on (the scaler renegotiates a running stream); 0 x 0 leaves them at the camera's size.
    void ScaleTo(int width, int height);
    // Lends `use` the last frame the sink drew, if any, as a picture; a stopped sink has let go of
    // its own but this one stays until Forget.
    void WithLastFrame(const std::function<void(const platform::window::VideoPicture&)>& use);
    // Lets go of the last frame.
    void Forget();

    // The scaler and the filter that holds the size it gives, which go before the sink.
    GstElement* Scaler() const { return scaler_.get(); }
    GstElement* ScaledSize() const { return scaledSize_.get(); }

private:
    NativeVideoSink() = default;
    static GstPadProbeReturn OnData(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    void Tell(platform::media::FrameProbe* probe, GstPad* pad, GstBuffer* buffer);
    void Keep(GstBuffer* buffer);

    ElementHandle scaler_;
    ElementHandle scaledSize_;
    ElementHandle sink_;
    // Streaming thread only: the layout of the frames the sink gets.
    GstVideoInfo layout_ {};
    bool hasLayout_ = false;
    // The frame drawn last and its layout: a reference to the sink's own buffer, never a copy.
    std::mutex lastLock_;
    BufferHandle last_;
    GstVideoInfo lastLayout_ {};
};

} // namespace platform::media::gst
