/*
 * Passes frames from the streaming thread to the window thread through one pending slot under a
 * lock. The frame being painted, its mapping and its picture live outside the lock, for the window
 * thread alone. Offer fills the slot and fires the paint request once; BeginPaint takes the slot
 * or keeps the last frame, then maps it; EndPaint tells the probe and unmaps.
 */
#include "platform/media/gst/frame_slot.h"

#include "platform/media/frame_probe.h"
#include "platform/media/gst/frame_age.h"

namespace platform::media::gst {
namespace {

double AgeMs(const FrameSlot::Frame& frame) {
    return FrameAgeMs(frame.clock.get(), frame.baseTime, gst_sample_get_segment(frame.sample.get()),
        gst_sample_get_buffer(frame.sample.get()));
}

platform::window::VideoPicture PictureOf(const GstVideoFrame& frame) {
    platform::window::VideoPicture picture;
    picture.pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    picture.stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    picture.width = GST_VIDEO_FRAME_WIDTH(&frame);
    picture.height = GST_VIDEO_FRAME_HEIGHT(&frame);
    return picture;
}

} // namespace

FrameSlot::~FrameSlot() {
    if (isMapped_)
        gst_video_frame_unmap(&mapped_);
}

void FrameSlot::Offer(Frame frame) {
    // Declared before the guard, so the replaced frame is let go only after the lock is released.
    Frame dropped;
    std::lock_guard guard(lock_);
    bool replaced = static_cast<bool>(pending_.sample);
    dropped = std::move(pending_);
    pending_ = std::move(frame);
    if (platform::media::FrameProbe* probe = platform::media::InstalledFrameProbe())
        probe->Arrived(replaced);
    if (!paintRequested_ && request_) {
        paintRequested_ = true;
        request_();
    }
}

bool FrameSlot::BeginPaint(platform::window::VideoPicture* picture) {
    {
        std::lock_guard guard(lock_);
        paintRequested_ = false;
        shownIsFresh_ = static_cast<bool>(pending_.sample);
        if (shownIsFresh_) {
            shown_ = std::move(pending_);
            pending_ = {};
        }
    }
    GstVideoInfo info;
    // With no fresh frame, the last shown one is mapped again; a failed map leaves isMapped_
    // false, so EndPaint then does nothing.
    if (!shown_.sample || !gst_video_info_from_caps(&info, gst_sample_get_caps(shown_.sample.get()))
        || !gst_video_frame_map(
            &mapped_, &info, gst_sample_get_buffer(shown_.sample.get()), GST_MAP_READ))
        return false;
    isMapped_ = true;
    picture_ = PictureOf(mapped_);
    *picture = picture_;
    return true;
}

void FrameSlot::EndPaint() {
    if (!isMapped_)
        return;
    platform::media::FrameProbe* probe = platform::media::InstalledFrameProbe();
    // Only a fresh frame is reported, so repainting the same frame is not counted twice.
    if (shownIsFresh_ && probe) {
        const platform::media::PaintedPicture painted { picture_.pixels, picture_.width,
            picture_.height, picture_.stride };
        probe->Painted(AgeMs(shown_), &painted);
    }
    gst_video_frame_unmap(&mapped_);
    isMapped_ = false;
}

void FrameSlot::SetPaintRequest(std::function<void()> request) {
    std::lock_guard guard(lock_);
    request_ = std::move(request);
    paintRequested_ = false;
}

void FrameSlot::Clear() {
    // Moved out under the lock and let go after it, as in Offer; shown_ belongs to the window
    // thread alone, so it is cleared outside the lock.
    Frame pending;
    {
        std::lock_guard guard(lock_);
        pending = std::move(pending_);
        pending_ = {};
    }
    shown_ = {};
}

} // namespace platform::media::gst
