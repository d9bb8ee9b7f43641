// The graph's video window and its mirror: its renderer's, while it holds one.
#include "platform/media/gst/graph.h"
#include "platform/media/gst/video_renderer.h"

namespace platform::media::gst {

VideoRenderer* Graph::Renderer() const {
    for (const Member& member : members_) {
        // The renderer is known by its class: asking it for its IVideoWindow would pass the fault
        // point of the application's own queries, which a test fails for the application alone.
        if (auto* renderer = dynamic_cast<VideoRenderer*>(member.filter.get()))
            return renderer;
    }
    return nullptr;
}

bool Graph::Offers(REFIID iid) const {
    return !(iid == IID_IVideoWindow || iid == IID_IVideoMirror) || Renderer();
}

HRESULT Graph::get_Width(LONG* width) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->get_Width(width) : E_NOINTERFACE;
}

HRESULT Graph::get_Height(LONG* height) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->get_Height(height) : E_NOINTERFACE;
}

HRESULT Graph::put_Owner(OAHWND owner) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->put_Owner(owner) : E_NOINTERFACE;
}

HRESULT Graph::put_WindowStyle(LONG style) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->put_WindowStyle(style) : E_NOINTERFACE;
}

HRESULT Graph::SetWindowPosition(LONG left, LONG top, LONG width, LONG height) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->SetWindowPosition(left, top, width, height) : E_NOINTERFACE;
}

HRESULT Graph::SetWindowForeground(LONG focus) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->SetWindowForeground(focus) : E_NOINTERFACE;
}

HRESULT Graph::put_Visible(LONG visible) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->put_Visible(visible) : E_NOINTERFACE;
}

HRESULT Graph::put_Mirror(LONG mirror) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->put_Mirror(mirror) : E_NOINTERFACE;
}

HRESULT Graph::get_Mirror(LONG* mirror) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->get_Mirror(mirror) : E_NOINTERFACE;
}

} // namespace platform::media::gst
