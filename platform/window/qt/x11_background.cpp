#include "platform/window/qt/x11_background.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

namespace platform::window {
namespace {

struct Geometry {
    int width = 0;
    int height = 0;
    uint8_t depth = 0;
};

bool GetGeometry(xcb_connection_t* connection, uint32_t window, Geometry* geometry) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
        &std::free);
    if (!reply || reply->width == 0 || reply->height == 0)
        return false;
    *geometry = { reply->width, reply->height, reply->depth };
    return true;
}

// Puts `image` (32-bit, as wide as the drawable) into `drawable` a band of rows at a time, each
// band within the largest request the server takes.
void PutImage(xcb_connection_t* connection, uint32_t drawable, uint8_t depth, const QImage& image) {
    xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, drawable, 0, nullptr);
    const size_t rowBytes = static_cast<size_t>(image.bytesPerLine());
    const size_t requestBytes = size_t(xcb_get_maximum_request_length(connection)) * 4 - 64;
    const int band = std::max(1, static_cast<int>(requestBytes / rowBytes));
    for (int top = 0; top < image.height(); top += band) {
        const int rows = std::min(band, image.height() - top);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc,
            static_cast<uint16_t>(image.width()), static_cast<uint16_t>(rows), 0,
            static_cast<int16_t>(top), 0, depth, static_cast<uint32_t>(rows * rowBytes),
            image.constScanLine(top));
    }
    xcb_free_gc(connection, gc);
}

} // namespace

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void SetBlackBackground(uint32_t window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection || window == 0)
        return;
    const uint32_t black = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->black_pixel;
    xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXEL, &black);
    xcb_flush(connection);
}

// The server keeps a background pixmap's contents for as long as the window has it, so the
// pixmap's own name is given up at once.
void SetPictureBackground(uint32_t window, const QImage& picture) {
    xcb_connection_t* connection = X11Connection();
    Geometry geometry;
    if (!connection || window == 0 || picture.isNull()
        || !GetGeometry(connection, window, &geometry))
        return;
    // The picture's 32-bit pixels fit only a window of 24 or 32 bits a pixel.
    if (geometry.depth != 24 && geometry.depth != 32) {
        SetBlackBackground(window);
        return;
    }
    // The picture keeps its shape, centred, with black on the sides left over.
    QImage scaled(geometry.width, geometry.height, QImage::Format_RGB32);
    scaled.fill(Qt::black);
    {
        const QImage fitted = picture.scaled(
            geometry.width, geometry.height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&scaled);
        painter.drawImage(
            (geometry.width - fitted.width()) / 2, (geometry.height - fitted.height()) / 2, fitted);
    }
    xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, geometry.depth, pixmap, window,
        static_cast<uint16_t>(geometry.width), static_cast<uint16_t>(geometry.height));
    PutImage(connection, pixmap, geometry.depth, scaled);
    xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_free_pixmap(connection, pixmap);
    xcb_clear_area(connection, 0, window, 0, 0, 0, 0);
    xcb_flush(connection);
}

bool GetWindowPixelSize(uint32_t window, int* width, int* height) {
    xcb_connection_t* connection = X11Connection();
    Geometry geometry;
    if (!connection || window == 0 || !GetGeometry(connection, window, &geometry))
        return false;
    *width = geometry.width;
    *height = geometry.height;
    return true;
}

} // namespace platform::window
