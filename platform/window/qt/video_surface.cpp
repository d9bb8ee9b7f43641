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
#include <QRegion>
#include <QWidget>
#include <xcb/xcb.h>

#include "platform/window/qt/native_window.h"
#include "platform/window/qt/x11_background.h"

namespace platform::window {
namespace {

// The largest place of a picture of `size` in `area` with its shape kept, centred: the bars left
// over on two sides are the area's.
QRect ShapeKept(const QSize& size, const QRect& area) {
    if (size.isEmpty())
        return area;
    const QSize shown = size.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.left() + (area.width() - shown.width()) / 2,
        area.top() + (area.height() - shown.height()) / 2, shown.width(), shown.height());
}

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
        const QRect shown = ShapeKept(QSize(picture.width, picture.height), rect());
        painter.drawImage(shown, image);
        const QRegion bars = QRegion(rect()).subtracted(shown);
        for (const QRect& bar : bars)
            painter.fillRect(bar, Qt::black);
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

// A surface placed at the corner of its owner's client area takes the whole client area whenever
// that changes size (the user resized or maximised the window); the picture keeps its shape in it.
class FollowClientArea final : public QObject {
public:
    explicit FollowClientArea(QWidget* surface) : QObject(surface), surface_(surface) { }
    void Watch(QWidget* client) {
        if (client_)
            client_->removeEventFilter(this);
        client_ = client;
        if (client_)
            client_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == client_ && event->type() == QEvent::Resize && client_
            && surface_->pos() == QPoint(0, 0))
            surface_->resize(client_->size());
        return false;
    }

private:
    QWidget* surface_;
    QPointer<QWidget> client_;
};

class QtVideoSurface final : public VideoSurface {
public:
    explicit QtVideoSurface(QWidget* widget, bool native)
        : widget_(widget), native_(native), follow_(new FollowClientArea(widget)) {
        widget_->hide();
        follow_->Watch(widget_->parentWidget());
    }
    // The owner's window may have taken the widget with it already.
    ~QtVideoSurface() override { delete widget_.data(); }

    bool SetOwner(HWND owner) override {
        QWidget* client = ClientWidgetOf(owner);
        if (!client)
            return false;
        if (widget_) {
            widget_->setParent(client);
            follow_->Watch(client);
        }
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
    FollowClientArea* follow_; // the widget's own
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
