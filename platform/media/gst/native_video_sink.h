// The renderer's sink where the window system has native windows: each frame goes from the
// streaming thread straight into the video surface's window through X shared memory
// (ximagesink), with no copy for the window framework and no hop to its thread. Every frame that
// reaches the sink is counted as painted.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/media/gst/gst_handles.h"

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

private:
    NativeVideoSink() = default;
    static GstPadProbeReturn OnData(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    void Count(GstPad* pad, GstBuffer* buffer);

    ElementHandle sink_;
    // Streaming thread only: the layout of the frames the sink gets.
    GstVideoInfo layout_ {};
    bool hasLayout_ = false;
};

} // namespace platform::media::gst
