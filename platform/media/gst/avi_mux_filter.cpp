#include "platform/media/gst/avi_mux_filter.h"

namespace platform::media::gst {

AviMuxFilter* AviMuxFilter::Create() {
    auto* filter = new AviMuxFilter();
    filter->mux_ = MakeElement("avimux");
    if (!filter->mux_) {
        filter->Release();
        return nullptr;
    }
    g_object_set(filter->mux_.get(), "bigfile", TRUE, nullptr);
    GstPadTemplate* video = gst_element_get_pad_template(filter->mux_.get(), "video_%u");
    filter->videoTemplate_ = CapsHandle::Adopt(gst_pad_template_get_caps(video));
    return filter;
}

AviMuxFilter::~AviMuxFilter() {
    if (mux_)
        gst_element_set_state(mux_.get(), GST_STATE_NULL);
}

bool AviMuxFilter::Accepts(GstCaps* caps) const {
    return gst_caps_can_intersect(caps, videoTemplate_.get());
}

GstPad* AviMuxFilter::AcquireInput() {
    return gst_element_request_pad_simple(mux_.get(), "video_%u");
}

void AviMuxFilter::ReleaseInput(GstPad* pad) {
    gst_element_release_request_pad(mux_.get(), pad);
}

GstPad* AviMuxFilter::Output() {
    PadHandle pad = PadHandle::Adopt(gst_element_get_static_pad(mux_.get(), "src"));
    return pad.get(); // the element keeps its pad
}

} // namespace platform::media::gst
