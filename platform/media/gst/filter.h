// What the graph and the capture graph builder know of every filter of this layer: the element it
// puts into the pipeline, its input and output pads, the stream it accepts, and its part in
// running and stopping.
#pragma once

#include <chrono>
#include <string>

#include "platform/com/com_ref.h"
#include "platform/media/filters.h"
#include "platform/media/gst/gst_handles.h"

namespace platform::media::gst {

class Graph;

// The picture a connection carries, known when it is linked.
struct StreamFormat {
    int width = 0;
    int height = 0;
    int fpsNumerator = 0;
    int fpsDenominator = 1;
};

class GstFilter : public IBaseFilter {
public:
    // The element or bin that this filter puts into the pipeline; the filter holds a reference.
    virtual GstElement* Element() const = 0;

    // Whether the filter's input takes a stream of `caps` (it converts where it can).
    virtual bool Accepts(GstCaps*) const { return false; }
    // A free input pad (a new request pad where the element makes them), or null.
    virtual GstPad* AcquireInput() { return nullptr; }
    // A free input for what `upstream` sends (a multiplexer has one kind for pictures and one for
    // sound).
    virtual GstPad* AcquireInputFor(GstPad* upstream) {
        (void)upstream;
        return AcquireInput();
    }
    // Gives back an unlinked pad from AcquireInput.
    virtual void ReleaseInput(GstPad*) { }
    // The output pad and the caps it sends when its input gets `input`; null for a sink.
    virtual GstPad* Output() { return nullptr; }
    virtual CapsHandle OutputCaps(GstCaps* input) const { return CapsHandle::Ref(input); }
    // Told the picture its input carries once linked, and when the link goes.
    virtual void Connected(const StreamFormat&) { }
    virtual void Disconnected() { }

    // Called before the pipeline goes to PLAYING; a failure keeps the graph from running, and a
    // filter that knows why answers IErrorReason.
    virtual HRESULT PrepareToRun() { return S_OK; }
    // Called once the pipeline is back in NULL.
    virtual void Stopped() { }
    // Waits until the end of the stream reached the filter (a file writer), or `deadline`.
    virtual bool WaitForEndOfStream(std::chrono::steady_clock::time_point) { return true; }

    // The graph that holds this filter, set and cleared by the graph. The graph holds a reference
    // to each of its filters, so the filter holds none back.
    Unowned<Graph> graph = nullptr;

protected:
    ~GstFilter() = default;
};

// This layer's filter behind `object`, or null for anything else.
inline GstFilter* AsGstFilter(IUnknown* object) {
    return dynamic_cast<GstFilter*>(object);
}

} // namespace platform::media::gst
