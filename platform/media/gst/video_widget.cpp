/*
 * Paints the frame slot's newest frame into the widget and reports each newly taken frame's age
 * and centre colour to the render statistics. The slot is handed a paint-request callback on
 * construction, and the destructor clears it so the slot keeps no callback into a destroyed
 * widget. A request queues update() to the widget's thread. There, paintEvent takes the frame,
 * maps its buffer, draws it unscaled as a 32-bit image and unmaps it.
 */
#include "platform/media/gst/video_widget.h"

#include <QImage>
#include <QMetaObject>
#include <QPainter>

#include "platform/media/gst/render_statistics.h"

#include <gst/video/video.h>

namespace platform::media::gst {
namespace {

// Milliseconds from the frame's capture to now on the pipeline clock: the buffer's timestamp is
// turned into running time and compared with the clock's time less the base time. A missing clock,
// buffer or segment, an invalid timestamp, or a capture later than now gives 0. For example,
// captured at running time 2.000 s with now at 2.035 s gives 35.
double AgeMs(const FrameSlot::Frame& frame) {
    GstBuffer* buffer = gst_sample_get_buffer(frame.sample.get());
    const GstSegment* segment = gst_sample_get_segment(frame.sample.get());
    if (!frame.clock || !buffer || !segment || !GST_BUFFER_PTS_IS_VALID(buffer))
        return 0;
    GstClockTime captured
        = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    GstClockTime now = gst_clock_get_time(frame.clock.get()) - frame.baseTime;
    if (captured == GST_CLOCK_TIME_NONE || now < captured)
        return 0;
    return static_cast<double>(now - captured) / 1e6;
}

// Reads the pixel at the middle row and column as 0xRRGGBB, taking its bytes in memory order as
// blue, green and red. For 640x480 this reads byte 240*stride + 320*4.
long CentreColour(const uint8_t* pixels, int stride, int width, int height) {
    const uint8_t* pixel = pixels + static_cast<ptrdiff_t>(height / 2) * stride + (width / 2) * 4;
    return (long(pixel[2]) << 16) | (long(pixel[1]) << 8) | long(pixel[0]);
}

} // namespace

VideoWidget::VideoWidget(std::shared_ptr<FrameSlot> frames, QWidget* parent)
    : QWidget(parent), frames_(std::move(frames)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    frames_->SetPaintRequest([this] { RequestPaint(); });
}

VideoWidget::~VideoWidget() {
    frames_->SetPaintRequest({});
}

// update() only schedules a paint, so several requests that arrive before the paint runs end in
// one paint.
void VideoWidget::RequestPaint() {
    QMetaObject::invokeMethod(
        this, [this] { update(); }, Qt::QueuedConnection);
}

void VideoWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    bool fresh = false;
    const FrameSlot::Frame* frame = frames_->TakeForPaint(&fresh);
    GstVideoInfo info;
    GstVideoFrame mapped;
    // With no frame, caps that do not describe video, or a buffer that cannot be mapped, the
    // widget is filled black; because of WA_OpaquePaintEvent, nothing else clears it.
    if (!frame || !gst_video_info_from_caps(&info, gst_sample_get_caps(frame->sample.get()))
        || !gst_video_frame_map(
            &mapped, &info, gst_sample_get_buffer(frame->sample.get()), GST_MAP_READ)) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    auto* pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
    int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
    int width = GST_VIDEO_FRAME_WIDTH(&mapped);
    int height = GST_VIDEO_FRAME_HEIGHT(&mapped);
    // BGRx in memory is the window system's own 32-bit pixel: it is drawn without conversion.
    QImage image(pixels, width, height, stride, QImage::Format_RGB32);
    // The window is the video's size: the frame is drawn as it is, never scaled.
    painter.drawImage(QPoint(0, 0), image);
    // Only frames that TakeForPaint marks fresh are counted. The count comes before the unmap
    // because CentreColour still reads the mapped pixels.
    if (fresh)
        CountFramePainted(AgeMs(*frame), CentreColour(pixels, stride, width, height));
    gst_video_frame_unmap(&mapped);
}

} // namespace platform::media::gst
