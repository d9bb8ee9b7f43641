#include "platform/media/gst/video_renderer.h"

#include "platform/com/fault_point.h"
#include "platform/media/gst/native_video_sink.h"
#include "platform/media/gst/video_flip.h"

namespace platform::media::gst {

VideoRenderer* VideoRenderer::Create() {
    auto* renderer = new VideoRenderer();
    if (!renderer->Build()) {
        renderer->Release();
        return nullptr;
    }
    return renderer;
}

VideoRenderer::VideoRenderer() : frames_(std::make_shared<FrameSlot>()) { }

VideoRenderer::~VideoRenderer() {
    if (bin_)
        gst_element_set_state(bin_.get(), GST_STATE_NULL);
    DropWindow();
}

// A converter that passes the grabber's BGRx through untouched, a flip that passes it through too
// until the picture is mirrored, then the sink: a live frame is shown as soon as it arrives, not
// held back to its clock time. Where the window system has native windows the sink draws into the
// video window itself, each frame scaled to the window's pixels; elsewhere it hands frames to the
// window's paint, which scales them, and a frame the window has not taken yet is replaced by a
// newer one.
bool VideoRenderer::Build() {
    bin_
        = ElementHandle::Adopt(static_cast<GstElement*>(gst_object_ref_sink(gst_bin_new(nullptr))));
    ElementHandle converter = MakeElement("videoconvert");
    flip_ = MakeElement("videoflip");
    if (!converter || !flip_)
        return false;
    SetHorizontalFlip(flip_.get(), false);
    native_ = NativeVideoSink::Create();
    sink_ = native_ ? ElementHandle::Ref(native_->Element()) : MakePaintedSink();
    if (!sink_)
        return false;
    gst_bin_add_many(GST_BIN(bin_.get()), converter.get(), flip_.get(), sink_.get(), nullptr);
    if (!gst_element_link(converter.get(), flip_.get()))
        return false;
    if (native_) {
        gst_bin_add_many(GST_BIN(bin_.get()), native_->Scaler(), native_->ScaledSize(), nullptr);
        if (!gst_element_link_many(
                flip_.get(), native_->Scaler(), native_->ScaledSize(), sink_.get(), nullptr))
            return false;
    } else if (!gst_element_link(flip_.get(), sink_.get())) {
        return false;
    }
    PadHandle input = PadHandle::Adopt(gst_element_get_static_pad(converter.get(), "sink"));
    inputTemplate_ = CapsHandle::Adopt(gst_pad_get_pad_template_caps(input.get()));
    gst_element_add_pad(bin_.get(), gst_ghost_pad_new("sink", input.get()));
    return true;
}

ElementHandle VideoRenderer::MakePaintedSink() {
    ElementHandle sink = MakeElement("appsink");
    if (!sink)
        return sink;
    CapsHandle bgr = CapsHandle::Adopt(gst_caps_from_string("video/x-raw,format=BGRx"));
    g_object_set(sink.get(), "caps", bgr.get(), "sync", FALSE, "max-buffers", 1u, "drop", TRUE,
        "emit-signals", FALSE, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, this, nullptr);
    return sink;
}

GstFlowReturn VideoRenderer::OnSample(GstAppSink* sink, gpointer self) {
    auto* renderer = static_cast<VideoRenderer*>(self);
    FrameSlot::Frame frame;
    frame.sample = SampleHandle::Adopt(gst_app_sink_pull_sample(sink));
    if (!frame.sample)
        return GST_FLOW_OK;
    frame.clock = ClockHandle::Adopt(gst_element_get_clock(GST_ELEMENT(sink)));
    frame.baseTime = gst_element_get_base_time(GST_ELEMENT(sink));
    renderer->frames_->Offer(std::move(frame));
    return GST_FLOW_OK;
}

bool VideoRenderer::Accepts(GstCaps* caps) const {
    return gst_caps_can_intersect(caps, inputTemplate_.get());
}

GstPad* VideoRenderer::AcquireInput() {
    return gst_element_get_static_pad(bin_.get(), "sink");
}

void VideoRenderer::Connected(const StreamFormat& format) {
    connected_ = format;
}

void VideoRenderer::Disconnected() {
    connected_.reset();
    frames_->Clear();
    if (native_)
        native_->Forget();
}

HRESULT VideoRenderer::PrepareToRun() {
    // An unconnected renderer gets no frame: it must not keep the graph from reaching PLAYING.
    g_object_set(sink_.get(), "async", connected_ ? TRUE : FALSE, nullptr);
    if (window_ && visible_)
        window_->SetVisible(true);
    // A stopped sink forgets the window it drew into: it is told again before every run.
    if (native_ && window_) {
        ScaleToWindow();
        native_->DrawInto(window_->NativeHandle());
    }
    return S_OK;
}

// The sink let go of its frames and no longer draws: the window system shows the last of them by
// itself whenever the window is exposed, until the frames of the next run cover it. The sink's
// buffer is let go of now, while the sink has no connection to the X server open.
void VideoRenderer::Stopped() {
    if (!native_)
        return;
    if (window_)
        native_->WithLastFrame(
            [this](const platform::window::VideoPicture& picture) { window_->SetStill(picture); });
    native_->Forget();
}

HRESULT VideoRenderer::get_Width(LONG* width) {
    if (auto injected = platform::InjectedResult("IVideoWindow::get_Width"))
        return *injected;
    if (!width)
        return E_POINTER;
    if (!connected_)
        return VFW_E_NOT_CONNECTED;
    *width = connected_->width;
    return S_OK;
}

HRESULT VideoRenderer::get_Height(LONG* height) {
    if (auto injected = platform::InjectedResult("IVideoWindow::get_Height"))
        return *injected;
    if (!height)
        return E_POINTER;
    if (!connected_)
        return VFW_E_NOT_CONNECTED;
    *height = connected_->height;
    return S_OK;
}

HRESULT VideoRenderer::put_Owner(OAHWND owner) {
    if (auto injected = platform::InjectedResult("IVideoWindow::put_Owner"))
        return *injected;
    if (owner == 0) {
        DropWindow();
        return S_OK;
    }
    HWND handle = reinterpret_cast<HWND>(owner);
    if (window_) {
        if (!window_->SetOwner(handle))
            return E_INVALIDARG;
    } else {
        window_ = MakeWindow(handle);
        if (!window_)
            return E_INVALIDARG;
    }
    PlaceWindow();
    // A stopped sink is told at the next run, once the window has its place: told now, it would
    // keep the size the window has now, and a window resized later would have the whole stream
    // negotiated again at its first expose.
    if (native_ && GST_STATE(sink_.get()) >= GST_STATE_PAUSED)
        native_->DrawInto(window_->NativeHandle());
    return S_OK;
}

HRESULT VideoRenderer::put_WindowStyle(LONG style) {
    if (auto injected = platform::InjectedResult("IVideoWindow::put_WindowStyle"))
        return *injected;
    style_ = style;
    return S_OK;
}

HRESULT VideoRenderer::SetWindowPosition(LONG left, LONG top, LONG width, LONG height) {
    if (auto injected = platform::InjectedResult("IVideoWindow::SetWindowPosition"))
        return *injected;
    if (width < 0 || height < 0)
        return E_INVALIDARG;
    placement_ = std::array<LONG, 4> { left, top, width, height };
    PlaceWindow();
    return S_OK;
}

HRESULT VideoRenderer::SetWindowForeground(LONG) {
    if (auto injected = platform::InjectedResult("IVideoWindow::SetWindowForeground"))
        return *injected;
    if (window_)
        window_->Raise();
    return S_OK;
}

HRESULT VideoRenderer::put_Visible(LONG visible) {
    if (auto injected = platform::InjectedResult("IVideoWindow::put_Visible"))
        return *injected;
    visible_ = visible != OAFALSE;
    if (window_)
        window_->SetVisible(visible_);
    return S_OK;
}

HRESULT VideoRenderer::put_Mirror(LONG mirror) {
    if (auto injected = platform::InjectedResult("IVideoMirror::put_Mirror"))
        return *injected;
    mirror_ = mirror != OAFALSE;
    SetHorizontalFlip(flip_.get(), mirror_);
    return S_OK;
}

HRESULT VideoRenderer::get_Mirror(LONG* mirror) {
    if (!mirror)
        return E_POINTER;
    *mirror = mirror_ ? OATRUE : OAFALSE;
    return S_OK;
}

std::unique_ptr<platform::window::VideoSurface> VideoRenderer::MakeWindow(HWND owner) {
    using platform::window::VideoSurface;
    if (!native_)
        return VideoSurface::Create(owner, frames_);
    return VideoSurface::CreateNative(owner, [this] { Exposed(); });
}

// A window that changed its size in pixels (moved to a screen of another scale) gets frames of
// its new size; the sink draws its last frame again.
void VideoRenderer::Exposed() {
    if (window_ && GST_STATE(sink_.get()) >= GST_STATE_PAUSED)
        ScaleToWindow();
    native_->Expose();
}

void VideoRenderer::ScaleToWindow() {
    int width = 0;
    int height = 0;
    window_->GetPixelSize(&width, &height);
    native_->ScaleTo(width, height);
}

void VideoRenderer::PlaceWindow() {
    if (window_ && placement_) {
        const auto& [left, top, width, height] = *placement_;
        window_->SetPlacement(left, top, width, height);
    }
}

void VideoRenderer::DropWindow() {
    window_.reset();
}

} // namespace platform::media::gst
