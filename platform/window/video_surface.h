// A child window that shows video inside a framework window's client area. Either the media
// framework hands it pictures and the window framework paints them on its own thread, or, where the
// window system has native windows, the media framework draws into it itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/com/types.h"

namespace platform::window {

// A picture to paint: 32-bit pixels in the window system's own order (B, G, R, unused in memory),
// top row first, `stride` bytes from the start of one row to the next.
struct VideoPicture {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// What a video surface shows. BeginPaint and EndPaint come on the window thread, in pairs, from the
// surface's paint.
class VideoPictureSource {
public:
    virtual ~VideoPictureSource() = default;
    // How the surface asks to be painted: `request` may be called from any thread, never blocks and
    // leads to one paint soon. An empty request means the surface is gone; the source must not
    // call the last one any more once this returns.
    virtual void SetPaintRequest(std::function<void()> request) = 0;
    // Lends the picture to paint now; false when there is none (the surface paints black). The
    // pixels stay valid until EndPaint.
    virtual bool BeginPaint(VideoPicture* picture) = 0;
    // The picture of the last BeginPaint that returned true has been painted.
    virtual void EndPaint() = 0;
};

// A child window in the client area of a framework window, below its menu bar. Its placement is
// in the desktop's logical pixels; a scaled desktop (200 %) gives it more pixels of the window
// system's own, and its pictures are scaled to fill it.
class VideoSurface {
public:
    // A hidden surface in the client area of `owner`, painting `source`'s pictures; null for a
    // handle the window framework does not know.
    static std::unique_ptr<VideoSurface> Create(
        HWND owner, std::shared_ptr<VideoPictureSource> source);
    // Whether CreateNative can make surfaces: the window system has native windows (X11, also
    // through XWayland) that another connection to it may draw into.
    static bool NativeSurfacesAvailable();
    // A hidden surface in the client area of `owner` that is a native window of its own, for the
    // media framework to draw into from its own threads (NativeHandle); the window framework never
    // paints it. `onExpose` runs on the window thread whenever the window system needs the picture
    // again (shown, uncovered, restored). Null for a handle the window framework does not know, or
    // where there are no native surfaces.
    static std::unique_ptr<VideoSurface> CreateNative(HWND owner, std::function<void()> onExpose);
    // Takes the child window away; the source gets an empty paint request.
    virtual ~VideoSurface() = default;

    // Moves the surface into the client area of `owner`; false, and nothing changes, for a handle
    // the window framework does not know. A native surface may get a new NativeHandle.
    virtual bool SetOwner(HWND owner) = 0;
    // The window system's handle of a native surface (an X11 window id); 0 for a painted one.
    virtual uintptr_t NativeHandle() const = 0;
    // The surface's place in its owner's client area, in pixels.
    virtual void SetPlacement(int left, int top, int width, int height) = 0;
    // The surface's size in the window system's own pixels: its placement's size times the
    // desktop's scale. What the media framework draws into a native surface is scaled to it.
    virtual void GetPixelSize(int* width, int* height) const = 0;
    // What a native surface shows whenever it is exposed, painted by the window system itself at
    // once: `picture`, copied now and scaled to fill the surface, shown now; plain black until the
    // first. The media framework's frames cover it while they come. A painted surface paints its
    // source's pictures instead and ignores this.
    virtual void SetStill(const VideoPicture& picture) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Puts the surface above its sibling windows.
    virtual void Raise() = 0;
};

} // namespace platform::window
