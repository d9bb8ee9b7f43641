// The Sample Grabber: converts its input to 32-bit BGRx frames and keeps a reference to the
// newest one, which GetCurrentBuffer copies out on the caller's thread.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>

#include "platform/media/gst/filter.h"
#include "platform/media/gst/media_object.h"

#include <gst/video/video.h>

namespace platform::media::gst {

class SampleGrabber final : public MediaObject<GstFilter, ISampleGrabber> {
public:
    // A new grabber, or null when its elements cannot be made.
    static SampleGrabber* Create();

    GstElement* Element() const override { return bin_.get(); }
    bool Accepts(GstCaps* caps) const override;
    GstPad* AcquireInput() override;
    GstPad* Output() override;
    CapsHandle OutputCaps(GstCaps* input) const override;
    void Connected(const StreamFormat& format) override;
    void Disconnected() override;
    // A stopped graph, or a camera that stopped, has no current frame: the last one is dropped, so
    // that no snapshot passes it off as new.
    void Stopped() override;

    // Takes only video RGB24 with a VideoInfo format (or none). E_POINTER for null.
    HRESULT SetMediaType(const AM_MEDIA_TYPE* type) override;
    // Video, RGB24, VideoInfo, fixed-size samples of one frame, an 88-byte VIDEOINFOHEADER block.
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT SetBufferSamples(BOOL buffer) override;
    // Copies the newest frame bottom-up into `buffer` as a bitmap's rows.
    HRESULT GetCurrentBuffer(LONG* bufferSize, LONG* buffer) override;

private:
    SampleGrabber() = default;
    ~SampleGrabber() override;
    bool Build();
    static GstPadProbeReturn OnData(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    void Keep(GstBuffer* buffer);
    void DropNewest();
    void Negotiated(GstCaps* caps);

    ElementHandle bin_;
    CapsHandle inputTemplate_;
    std::optional<StreamFormat> connected_;
    std::atomic<bool> buffering_ { false };

    std::mutex lock_; // guards the newest frame and its layout, written by the streaming thread
    BufferHandle newest_;
    GstVideoInfo layout_ {};
    bool hasLayout_ = false;
};

} // namespace platform::media::gst
