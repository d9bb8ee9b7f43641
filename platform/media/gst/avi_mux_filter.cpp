#include "platform/media/gst/avi_mux_filter.h"

#include "platform/media/gst/bus_error_relay.h"

namespace platform::media::gst {
namespace {

// What the multiplexer adds to the file for each frame besides its data: the chunk's header and
// padding, and its entries in the two indexes written at the end.
constexpr uint64_t kBytesAroundFrame = 16;
constexpr uint64_t kIndexBytesPerFrame = 32;
// Room kept for the headers, the index's own headers and what the file system rounds up.
constexpr uint64_t kReservedBytes = 16 * 1024;

} // namespace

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
    GstPad* input = gst_element_request_pad_simple(mux_.get(), "video_%u");
    if (input)
        gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_BUFFER, OnFrame, this, nullptr);
    return input;
}

void AviMuxFilter::ReleaseInput(GstPad* pad) {
    gst_element_release_request_pad(mux_.get(), pad);
}

GstPad* AviMuxFilter::Output() {
    PadHandle pad = PadHandle::Adopt(gst_element_get_static_pad(mux_.get(), "src"));
    return pad.get(); // the element keeps its pad
}

HRESULT AviMuxFilter::PrepareToRun() {
    frames_ = 0;
    ended_ = false;
    return S_OK;
}

GstPadProbeReturn AviMuxFilter::OnFrame(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
    auto* mux = static_cast<AviMuxFilter*>(self);
    if (mux->ended_)
        return GST_PAD_PROBE_DROP;
    HRESULT limitedBy = S_OK;
    if (!mux->Fits(GST_PAD_PROBE_INFO_BUFFER(info), &limitedBy)) {
        mux->EndForLackOfRoom(pad, limitedBy);
        return GST_PAD_PROBE_DROP;
    }
    ++mux->frames_;
    return GST_PAD_PROBE_OK;
}

bool AviMuxFilter::Fits(GstBuffer* frame, HRESULT* limitedBy) const {
    std::optional<FileRoom::Left> left = room_ ? room_->Measure() : std::nullopt;
    if (!left)
        return true;
    uint64_t needed = gst_buffer_get_size(frame) + kBytesAroundFrame
        + (frames_ + 1) * kIndexBytesPerFrame + kReservedBytes;
    *limitedBy = left->limitedBy;
    return needed <= left->bytes;
}

// Runs on the streaming thread: the end of the stream makes the multiplexer write its index and
// headers at once, into the room that was kept for them.
void AviMuxFilter::EndForLackOfRoom(GstPad* input, HRESULT limitedBy) {
    ended_ = true;
    gst_pad_send_event(input, gst_event_new_eos());
    GstStructure* notice
        = gst_structure_new(kRecordingEndedMessage, "result", G_TYPE_INT, limitedBy, nullptr);
    gst_element_post_message(
        mux_.get(), gst_message_new_application(GST_OBJECT(mux_.get()), notice));
}

} // namespace platform::media::gst
