#include "platform/media/gst/frame_slot.h"

#include "platform/media/gst/render_statistics.h"

namespace platform::media::gst {

void FrameSlot::Offer(Frame frame) {
    Frame dropped;
    std::lock_guard guard(lock_);
    bool replaced = static_cast<bool>(pending_.sample);
    dropped = std::move(pending_);
    pending_ = std::move(frame);
    CountFrameArrived(replaced);
    if (!paintRequested_ && request_) {
        paintRequested_ = true;
        request_();
    }
}

const FrameSlot::Frame* FrameSlot::TakeForPaint(bool* fresh) {
    *fresh = false;
    {
        std::lock_guard guard(lock_);
        paintRequested_ = false;
        if (pending_.sample) {
            shown_ = std::move(pending_);
            pending_ = {};
            *fresh = true;
        }
    }
    return shown_.sample ? &shown_ : nullptr;
}

void FrameSlot::SetPaintRequest(std::function<void()> request) {
    std::lock_guard guard(lock_);
    request_ = std::move(request);
    paintRequested_ = false;
}

void FrameSlot::Clear() {
    Frame pending;
    {
        std::lock_guard guard(lock_);
        pending = std::move(pending_);
        pending_ = {};
    }
    shown_ = {};
}

} // namespace platform::media::gst
