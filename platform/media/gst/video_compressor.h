// The H.264 compressor filter that a recording branch passes through between the camera's capture
// output and the multiplexer: decodes a camera's JPEG frames where it must, converts to the
// encoder's pixels, encodes with the fastest encoder that works here, and hands whole frames on in
// the form containers keep.
#pragma once

#include <atomic>

#include "platform/media/gst/filter.h"
#include "platform/media/gst/filter_roles.h"
#include "platform/media/gst/h264_encoders.h"
#include "platform/media/gst/media_object.h"

namespace platform::media::gst {

class VideoCompressor final : public MediaObject<GstFilter, IAMVideoCompression, IRecordingPart> {
public:
    // A new compressor, or null when no H.264 encoder works on this machine.
    static VideoCompressor* Create();

    GstElement* Element() const override { return bin_.get(); }
    // Raw video or JPEG frames; which of them it was last asked about is what its input decodes.
    bool Accepts(GstCaps* caps) const override;
    GstPad* AcquireInput() override;
    GstPad* Output() override { return output_; }
    CapsHandle OutputCaps(GstCaps* input) const override;
    HRESULT PrepareToRun() override;
    void Abandon() override { }

    HRESULT put_Quality(double quality) override;
    HRESULT get_Quality(double* quality) override;

private:
    explicit VideoCompressor(const H264Encoder& encoder) : encoder_(encoder) { }
    ~VideoCompressor() override;
    bool Build();

    const H264Encoder& encoder_;
    ElementHandle bin_;
    GstElement* convert_ = nullptr; // held by the bin
    GstElement* encoderElement_ = nullptr; // held by the bin
    GstPad* input_ = nullptr; // the bin's ghost pads, held by the bin
    GstPad* output_ = nullptr;
    mutable std::atomic<bool> jpegInput_ { false };
    bool inputTaken_ = false;
    double quality_ = 0.5;
};

} // namespace platform::media::gst
