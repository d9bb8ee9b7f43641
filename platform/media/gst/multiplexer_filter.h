// The multiplexer of a recording, for one of the recording formats; each connected stream gets an
// input of its own. Before each frame it checks that the file still has room for the frame and the
// index: when it has not, it ends the recording there, while the index still fits, and says so on
// the bus (kRecordingEndedMessage).
#pragma once

#include <atomic>
#include <memory>

#include "platform/media/gst/file_room.h"
#include "platform/media/gst/filter.h"
#include "platform/media/gst/filter_roles.h"
#include "platform/media/gst/media_object.h"
#include "platform/media/gst/recording_formats.h"

namespace platform::media::gst {

class MultiplexerFilter final : public MediaObject<GstFilter, IRecordingPart> {
public:
    // A new multiplexer writing `format`, or null when its element is missing.
    static MultiplexerFilter* Create(const RecordingFormat& format);

    GstElement* Element() const override { return mux_.get(); }
    bool Accepts(GstCaps* caps) const override;
    GstPad* AcquireInput() override;
    // A sound input for a sound stream, else a picture input.
    GstPad* AcquireInputFor(GstPad* upstream) override;
    void ReleaseInput(GstPad* pad) override;
    GstPad* Output() override;
    HRESULT PrepareToRun() override;
    // Its file can take no more: the writer after it is what a stop waits for, not the
    // multiplexer.
    void Abandon() override { }

    // The room of the file its output is written into.
    void WritesInto(std::shared_ptr<FileRoom> room) { room_ = std::move(room); }

private:
    explicit MultiplexerFilter(const RecordingFormat& format) : format_(format) { }
    ~MultiplexerFilter() override;
    GstPad* RequestInput(GstPadTemplate* kind);
    static GstPadProbeReturn OnFrame(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    bool Fits(GstBuffer* frame, HRESULT* limitedBy) const;
    void EndForLackOfRoom(GstPad* input, HRESULT limitedBy);

    const RecordingFormat& format_;
    ElementHandle mux_;
    CapsHandle videoTemplate_;
    GstPadTemplate* soundInput_ = nullptr; // the element's class keeps it
    CapsHandle soundTemplate_;
    std::shared_ptr<FileRoom> room_;
    // Written by the streaming thread of the input; reset before each run.
    std::atomic<uint64_t> frames_ { 0 };
    std::atomic<bool> ended_ { false };
};

} // namespace platform::media::gst
