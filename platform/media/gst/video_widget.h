// The video window: a child widget of a dialog's client area that paints the renderer's newest
// frame straight from the mapped buffer.
#pragma once

#include <QWidget>

#include <memory>

#include "platform/media/gst/frame_slot.h"

namespace platform::media::gst {

class VideoWidget final : public QWidget {
public:
    VideoWidget(std::shared_ptr<FrameSlot> frames, QWidget* parent);
    ~VideoWidget() override;

    // Asks for a paint from any thread; the paint runs on the window thread.
    void RequestPaint();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<FrameSlot> frames_;
};

} // namespace platform::media::gst
