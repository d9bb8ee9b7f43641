// Counts the frames that pass one point of a bare pipeline, when the first one passed, and how old
// each was there: from its capture (its time stamp as running time) to the pipeline clock's now.
#pragma once

#include <gst/gst.h>

#include <condition_variable>
#include <mutex>

namespace bench {

struct FrameTally {
    long frames = 0;
    double firstBootSeconds = -1; // the boot clock at the first frame; -1 before it
    double latencySumMs = 0;
    double latencyMaxMs = 0;

    double meanLatencyMs() const { return frames > 0 ? latencySumMs / frames : 0; }
};

class FramePoint {
public:
    FramePoint() = default;
    ~FramePoint();
    FramePoint(const FramePoint&) = delete;
    FramePoint& operator=(const FramePoint&) = delete;

    // Counts what fakesink `sink` renders (its handoff comes after it waited for the frame's time).
    void AtRender(GstElement* sink);
    // Counts what `sink` renders as its chain returns to the element before it, after the sink
    // waited for the frame's time and drew it: for a sink without a handoff (ximagesink).
    void AtReturnFrom(GstElement* sink);
    // Counts the buffers leaving pad `padName` of `element`.
    void AtPad(GstElement* element, const char* padName);

    FrameTally Read() const;
    // Starts a new tally; the first frame's time is kept.
    void Reset();
    // Waits until at least `frames` frames passed since the last reset; false on the time-out.
    bool WaitForFrames(long frames, double timeoutSeconds) const;

private:
    static void OnHandoff(GstElement* sink, GstBuffer* buffer, GstPad* pad, gpointer self);
    static GstPadProbeReturn OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static void OnReturned(GstPad* pad, GstClockTime pts, void* self);
    void Count(double ageMs);

    mutable std::mutex lock_;
    mutable std::condition_variable passed_;
    FrameTally tally_;
    GstElement* sink_ = nullptr; // a reference while the handoff is connected
    gulong handoff_ = 0;
    GstPad* pad_ = nullptr; // a reference while the probe is attached
    gulong probe_ = 0;
    GstPad* pushedPad_ = nullptr; // a reference while its pushes are watched
    GstElement* returnSink_ = nullptr; // a reference while its pushes are watched
};

} // namespace bench
