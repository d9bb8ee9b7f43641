// The video renderer: a sink that shows each frame as it arrives in a child window of the dialog.
// Frames go from the streaming thread to the window thread through a FrameSlot.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/media/gst/filter.h"
#include "platform/media/gst/frame_slot.h"
#include "platform/media/gst/media_object.h"
#include "platform/window/video_surface.h"

#include <gst/app/gstappsink.h>

namespace platform::media::gst {

class NativeVideoSink;

class VideoRenderer final : public MediaObject<GstFilter, IVideoWindow, IVideoMirror> {
public:
    // A new renderer, or null when its elements cannot be made.
    static VideoRenderer* Create();

    GstElement* Element() const override { return bin_.get(); }
    bool Accepts(GstCaps* caps) const override;
    GstPad* AcquireInput() override;
    void Connected(const StreamFormat& format) override;
    void Disconnected() override;
    // Shows the window on run once it has an owner.
    HRESULT PrepareToRun() override;
    // A native window keeps showing the last frame.
    void Stopped() override;

    HRESULT get_Width(LONG* width) override;
    HRESULT get_Height(LONG* height) override;
    // A child window of the client area of `owner`; 0 takes the window away. E_INVALIDARG for a
    // handle the window framework does not know.
    HRESULT put_Owner(OAHWND owner) override;
    HRESULT put_WindowStyle(LONG style) override;
    // E_INVALIDARG for a negative size.
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override;
    HRESULT SetWindowForeground(LONG focus) override;
    HRESULT put_Visible(LONG visible) override;

    HRESULT put_Mirror(LONG mirror) override;
    HRESULT get_Mirror(LONG* mirror) override;

private:
    VideoRenderer();
    ~VideoRenderer() override;
    bool Build();
    // The sink that hands frames to the window's paint.
    ElementHandle MakePaintedSink();
    // The video window in `owner`: native where the sink draws into it itself.
    std::unique_ptr<platform::window::VideoSurface> MakeWindow(HWND owner);
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self);
    void PlaceWindow();
    // A native window: its frames get its size in the window system's pixels.
    void Exposed();
    void ScaleToWindow();
    void DropWindow();

    ElementHandle bin_;
    ElementHandle sink_;
    ElementHandle flip_;
    CapsHandle inputTemplate_;
    std::shared_ptr<FrameSlot> frames_; // where the window paints from
    std::unique_ptr<NativeVideoSink> native_; // null where the window paints
    std::optional<StreamFormat> connected_;
    std::unique_ptr<platform::window::VideoSurface> window_;
    // The window's place in its owner, once set: left, top, width, height.
    std::optional<std::array<LONG, 4>> placement_;
    LONG style_ = 0;
    bool visible_ = true;
    bool mirror_ = false;
};

} // namespace platform::media::gst
