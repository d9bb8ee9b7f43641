/*
 * Wraps the recording format's multiplexer element. Create makes and configures it, then keeps the
 * caps of the format's picture input and, when the element class has a request input for raw
 * sound, of that input too. AcquireInputFor picks a sound or picture input from the upstream pad's
 * caps, and every input it requests gets the buffer probe OnFrame. OnFrame asks Fits whether the
 * file's room still holds the frame plus its overhead. When it does not, EndForLackOfRoom sends
 * end-of-stream on that input and posts kRecordingEndedMessage, and ended_ then drops every later
 * buffer until PrepareToRun resets for the next run.
 */
#include "platform/media/gst/multiplexer_filter.h"

#include "platform/media/gst/bus_error_relay.h"

namespace platform::media::gst {
namespace {

// The element's request input for raw sound, or null when it takes none.
GstPadTemplate* SoundInputOf(GstElement* mux) {
    // Raw-audio caps with no fields intersect any raw-audio template; the first request sink that
    // matches is taken.
    CapsHandle sound = CapsHandle::Adopt(gst_caps_from_string("audio/x-raw"));
    for (GList* item = gst_element_class_get_pad_template_list(GST_ELEMENT_GET_CLASS(mux)); item;
         item = item->next) {
        auto* input = GST_PAD_TEMPLATE(item->data);
        if (GST_PAD_TEMPLATE_DIRECTION(input) == GST_PAD_SINK
            && GST_PAD_TEMPLATE_PRESENCE(input) == GST_PAD_REQUEST
            && gst_caps_can_intersect(GST_PAD_TEMPLATE_CAPS(input), sound.get()))
            return input;
    }
    return nullptr;
}

} // namespace

MultiplexerFilter* MultiplexerFilter::Create(const RecordingFormat& format) {
    auto* filter = new MultiplexerFilter(format);
    filter->mux_ = MakeElement(format.element);
    if (!filter->mux_) {
        // Release rather than delete, since the destructor is private; it finds mux_ empty and
        // skips the state change.
        filter->Release();
        return nullptr;
    }
    format.configure(filter->mux_.get());
    GstPadTemplate* video = gst_element_get_pad_template(filter->mux_.get(), format.videoInput);
    filter->videoTemplate_ = CapsHandle::Adopt(gst_pad_template_get_caps(video));
    filter->soundInput_ = SoundInputOf(filter->mux_.get());
    // Without a sound input, soundTemplate_ stays empty, so Accepts and AcquireInputFor deal in
    // pictures only.
    if (filter->soundInput_)
        filter->soundTemplate_ = CapsHandle::Adopt(gst_pad_template_get_caps(filter->soundInput_));
    return filter;
}

MultiplexerFilter::~MultiplexerFilter() {
    if (mux_)
        gst_element_set_state(mux_.get(), GST_STATE_NULL);
}

bool MultiplexerFilter::Accepts(GstCaps* caps) const {
    return gst_caps_can_intersect(caps, videoTemplate_.get())
        || (soundTemplate_ && gst_caps_can_intersect(caps, soundTemplate_.get()));
}

GstPad* MultiplexerFilter::AcquireInput() {
    GstPad* input = gst_element_request_pad_simple(mux_.get(), format_.videoInput);
    if (input)
        gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_BUFFER, OnFrame, this, nullptr);
    return input;
}

GstPad* MultiplexerFilter::AcquireInputFor(GstPad* upstream) {
    CapsHandle sent = CapsHandle::Adopt(gst_pad_query_caps(upstream, nullptr));
    // Caps that could be sound or picture go to a picture input; only caps that match sound and
    // not the picture template get a sound input. For example, upstream audio/x-raw gets the sound
    // input, while upstream ANY caps, which intersect both, get a picture input.
    if (!soundTemplate_ || !gst_caps_can_intersect(sent.get(), soundTemplate_.get())
        || gst_caps_can_intersect(sent.get(), videoTemplate_.get()))
        return AcquireInput();
    return RequestInput(soundInput_);
}

GstPad* MultiplexerFilter::RequestInput(GstPadTemplate* kind) {
    GstPad* input = gst_element_request_pad(mux_.get(), kind, nullptr, nullptr);
    if (input)
        gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_BUFFER, OnFrame, this, nullptr);
    return input;
}

void MultiplexerFilter::ReleaseInput(GstPad* pad) {
    gst_element_release_request_pad(mux_.get(), pad);
}

GstPad* MultiplexerFilter::Output() {
    PadHandle pad = PadHandle::Adopt(gst_element_get_static_pad(mux_.get(), "src"));
    return pad.get(); // the element keeps its pad
}

HRESULT MultiplexerFilter::PrepareToRun() {
    // Resetting here lets the index estimate count only this run's frames and lets a recording
    // that ran out of room run again.
    frames_ = 0;
    ended_ = false;
    return S_OK;
}

GstPadProbeReturn MultiplexerFilter::OnFrame(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
    auto* mux = static_cast<MultiplexerFilter*>(self);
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

bool MultiplexerFilter::Fits(GstBuffer* frame, HRESULT* limitedBy) const {
    std::optional<FileRoom::Left> left = room_ ? room_->Measure() : std::nullopt;
    // No room object, or a room it cannot measure, means no limit, and limitedBy is left as it
    // was.
    if (!left)
        return true;
    // Counts this frame's own index entry. For example, a 100000-byte frame with 24 bytes around
    // it, 16 index bytes per frame, 4096 reserved and 9 frames so far needs 100000 + 24 + 10 × 16
    // + 4096 = 104280 bytes.
    uint64_t needed = gst_buffer_get_size(frame) + format_.bytesAroundFrame
        + (frames_ + 1) * format_.indexBytesPerFrame + format_.reservedBytes;
    *limitedBy = left->limitedBy;
    return needed <= left->bytes;
}

// Runs on the streaming thread: the end of the stream makes the multiplexer write its index and
// headers at once, into the room that was kept for them.
void MultiplexerFilter::EndForLackOfRoom(GstPad* input, HRESULT limitedBy) {
    // Set before the end-of-stream goes out, so buffers on any input in the meantime are dropped
    // rather than measured again.
    ended_ = true;
    gst_pad_send_event(input, gst_event_new_eos());
    GstStructure* notice
        = gst_structure_new(kRecordingEndedMessage, "result", G_TYPE_INT, limitedBy, nullptr);
    gst_element_post_message(
        mux_.get(), gst_message_new_application(GST_OBJECT(mux_.get()), notice));
}

} // namespace platform::media::gst
