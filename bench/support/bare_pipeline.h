// The bare GStreamer pipelines that benchmarks run beside Camlark: the same live test source, and
// the same work written out as a plain gst-launch description. (GStreamer's headers and the
// platform layer's cannot meet in one file: each defines TRUE and FALSE.)
#pragma once

#include <gst/gst.h>

#include <string>

#include "bench/support/camera_mode.h"

namespace bench {

// Initialises GStreamer once for this process, and counts the camera's frames from then on.
void StartGStreamer();

// Frames the sink `sink` has rendered so far by its own count (GstBaseSink's "stats"): a sink
// drops a frame that comes too late for its time, and only the others are drawn.
long SinkRenderedFrames(GstElement* sink);

// A pipeline built from a gst-launch description; owns its one reference to it.
class BarePipeline {
public:
    explicit BarePipeline(const std::string& description);
    ~BarePipeline();
    BarePipeline(const BarePipeline&) = delete;
    BarePipeline& operator=(const BarePipeline&) = delete;

    bool valid() const { return pipeline_ != nullptr; }
    // Why building or running failed; empty while all is well.
    const std::string& error() const { return error_; }

    // The element called `name` in the description, owned by the pipeline; null when there is none.
    GstElement* Element(const char* name) const;

    // Sets the pipeline playing; false when the state change fails at once.
    bool Play();
    // Sends end of stream and waits until it has reached every sink; false on an error or when
    // `timeoutMs` passes first.
    bool Finish(int timeoutMs);
    // Back to the null state: every element lets go of its resources.
    void Stop();
    // Takes an error the pipeline's bus holds, if any; false when there is none.
    bool TakeBusError();

private:
    GstElement* pipeline_ = nullptr;
    std::string error_;
};

} // namespace bench
