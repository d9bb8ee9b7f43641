// What a filter is to the graph, told by the interfaces it answers: the graph asks a member
// through QueryInterface for the part it plays, not for its class. These interfaces have no name
// among the application's, so asking for them passes no fault point.
#pragma once

#include "platform/com/com_ref.h"
#include "platform/media/gst/gst_handles.h"

namespace platform::media::gst {

inline constexpr IID IID_ICameraOutputs
    = { 0x9d2e6c41, 0x5a07, 0x4f3b, { 0x8c, 0x61, 0x2e, 0x94, 0x17, 0xb0, 0x3d, 0x58 } };
inline constexpr IID IID_IRecordingPart
    = { 0x4b81f0a7, 0x1c3d, 0x4e69, { 0xb2, 0x05, 0x7a, 0xd3, 0x48, 0x6e, 0x91, 0x0c } };

// A camera's filter, whose outputs feed the preview and the recordings.
struct ICameraOutputs : IUnknown {
    static constexpr const IID& iid = IID_ICameraOutputs;
    // Takes away an unlinked output.
    virtual void RemoveOutput(GstPad* output) = 0;
    // Ends every capture output's stream: later frames are dropped before it and the end of the
    // stream goes down it. Returns whether there was one.
    virtual bool EndCaptureOutputs() = 0;
    // Lets frames through the capture outputs again (after a stop).
    virtual void ResumeOutputs() = 0;
    // Whether `element` is a part of one of the capture outputs (the queue before a recording).
    virtual bool InCaptureOutput(const GstElement* element) const = 0;
};

// A filter of a recording branch: the multiplexer or the file writer after it.
struct IRecordingPart : IUnknown {
    static constexpr const IID& iid = IID_IRecordingPart;
    // The branch's file can take no more (a write failed): nothing waits for its end of stream.
    virtual void Abandon() = 0;
};

// The part I that `filter` plays, or nothing.
template <class I> ComRef<I> RoleOf(IUnknown* filter) {
    ComRef<I> role;
    if (filter)
        filter->QueryInterface(I::iid, role.receiveVoid());
    return role;
}

} // namespace platform::media::gst
