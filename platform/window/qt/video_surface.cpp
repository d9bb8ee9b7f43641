// The video surfaces on Qt: a child widget of the owner's client area that paints each picture
// straight from the source's pixels, which are already in the window system's 32-bit order, or a
// native child window that the media framework draws into itself.
#include "platform/window/video_surface.h"

#include <cstdlib>

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <xcb/xcb.h>

#include "platform/window/qt/native_window.h"
#include "platform/window/qt/x11_background.h"

namespace platform::window {
namespace {

class VideoWidget final : public QWidget {
public:
    VideoWidget(std::shared_ptr<VideoPictureSource> source, QWidget* parent)
        : QWidget(parent), source_(std::move(source)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        source_->SetPaintRequest([this] {
            QMetaObject::invokeMethod(
                this, [this] { update(); }, Qt::QueuedConnection);
        });
    }
    ~VideoWidget() override { source_->SetPaintRequest({}); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        VideoPicture picture;
        if (!source_->BeginPaint(&picture)) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        QImage image(
            picture.pixels, picture.width, picture.height, picture.stride, QImage::Format_RGB32);
        painter.drawImage(rect(), image);
        source_->EndPaint();
    }

private:
    std::shared_ptr<VideoPictureSource> source_;
};

// Paints nothing itself: the media framework draws into its native window. Each paint the window
// system asks for, and each change of size, is passed on as an expose. The window's background,
// which the X server paints by itself wherever the window is exposed, is the still picture once
// there is one, else black: the window never shows what another window left there, even while
// nobody draws into it.
class NativeVideoWidget final : public QWidget {
public:
    NativeVideoWidget(std::function<void()> onExpose, QWidget* parent)
        : QWidget(parent), onExpose_(std::move(onExpose)) {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        ShowBackground();
    }
    QPaintEngine* paintEngine() const override { return nullptr; }

    void SetStill(const VideoPicture& picture) {
        still_ = QImage(
            picture.pixels, picture.width, picture.height, picture.stride, QImage::Format_RGB32)
                     .copy();
        ShowBackground();
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WinIdChange)
            ShowBackground();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override {
        if (!still_.isNull())
            ShowBackground();
        onExpose_();
    }
    void paintEvent(QPaintEvent*) override { onExpose_(); }

private:
    void ShowBackground() {
        const auto window = static_cast<uint32_t>(winId());
        if (still_.isNull())
            SetBlackBackground(window);
        else
            SetPictureBackground(window, still_);
    }

    std::function<void()> onExpose_;
    QImage still_; // what shows while nobody draws into the window; null for black
};

// The media framework reads a native window's size through a connection of its own: the window
// system must have the placement made so far, or the first expose finds the size changed and the
// whole stream is negotiated again. A round trip on the toolkit's connection makes sure of that,
// without handling any of the toolkit's events.
void WaitForWindowSystem() {
    if (xcb_connection_t* connection = X11Connection())
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

class QtVideoSurface final : public VideoSurface {
public:
    explicit QtVideoSurface(QWidget* widget, bool native) : widget_(widget), native_(native) {
        widget_->hide();
    }
    // The owner's window may have taken the widget with it already.
    ~QtVideoSurface() override { delete widget_.data(); }

    bool SetOwner(HWND owner) override {
        QWidget* client = ClientWidgetOf(owner);
        if (!client)
            return false;
        if (widget_)
            widget_->setParent(client);
        return true;
    }
    uintptr_t NativeHandle() const override {
        if (!native_ || !widget_)
            return 0;
        const WId handle = widget_->winId();
        WaitForWindowSystem();
        return static_cast<uintptr_t>(handle);
    }
    void SetPlacement(int left, int top, int width, int height) override {
        if (widget_)
            widget_->setGeometry(left, top, width, height);
    }
    void GetPixelSize(int* width, int* height) const override {
        *width = 0;
        *height = 0;
        if (!widget_)
            return;
        if (native_ && GetWindowPixelSize(static_cast<uint32_t>(widget_->winId()), width, height))
            return;
        const qreal scale = widget_->devicePixelRatioF();
        *width = qRound(widget_->width() * scale);
        *height = qRound(widget_->height() * scale);
    }
    void SetStill(const VideoPicture& picture) override {
        if (native_ && widget_)
            static_cast<NativeVideoWidget*>(widget_.data())->SetStill(picture);
    }
    void SetVisible(bool visible) override {
        if (widget_)
            widget_->setVisible(visible);
    }
    void Raise() override {
        if (widget_)
            widget_->raise();
    }

private:
    QPointer<QWidget> widget_;
    bool native_;
};

} // namespace

std::unique_ptr<VideoSurface> VideoSurface::Create(
    HWND owner, std::shared_ptr<VideoPictureSource> source) {
    QWidget* client = ClientWidgetOf(owner);
    if (!client || !source)
        return nullptr;
    return std::make_unique<QtVideoSurface>(new VideoWidget(std::move(source), client), false);
}

bool VideoSurface::NativeSurfacesAvailable() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

std::unique_ptr<VideoSurface> VideoSurface::CreateNative(
    HWND owner, std::function<void()> onExpose) {
    QWidget* client = ClientWidgetOf(owner);
    if (!client || !onExpose || !NativeSurfacesAvailable())
        return nullptr;
    return std::make_unique<QtVideoSurface>(
        new NativeVideoWidget(std::move(onExpose), client), true);
}

} // namespace platform::window
