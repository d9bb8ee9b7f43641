// The AVI multiplexer of a recording. It writes the OpenDML index, so recordings past 1 GB and
// 4 GB stay readable; each connected stream gets an input of its own.
#pragma once

#include "platform/media/gst/filter.h"
#include "platform/media/gst/media_object.h"

namespace platform::media::gst {

class AviMuxFilter final : public MediaObject<GstFilter> {
public:
    // A new multiplexer, or null when the element is missing.
    static AviMuxFilter* Create();

    GstElement* Element() const override { return mux_.get(); }
    bool Accepts(GstCaps* caps) const override;
    GstPad* AcquireInput() override;
    void ReleaseInput(GstPad* pad) override;
    GstPad* Output() override;

private:
    AviMuxFilter() = default;
    ~AviMuxFilter() override;

    ElementHandle mux_;
    CapsHandle videoTemplate_;
};

} // namespace platform::media::gst
