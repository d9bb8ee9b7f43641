// What an HDC stands for: a painter on a window's client area during its paint event, or on an
// off-screen image of the same size outside one.
#pragma once

#include <memory>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "platform/com/types.h"

namespace platform::window {

class DialogWindow;

struct PaintContext {
    std::unique_ptr<QImage> image; // set when painting off screen
    QPainter painter;
    DialogWindow* window = nullptr;
    QRect area;
    QColor background;
};

PaintContext* PaintContextOf(HDC dc);

} // namespace platform::window
