// Capture times across PipeWire. A frame that crosses from a producer to a reader through PipeWire
// arrives without a time of its own (pipewiresrc stamps none), so the producer writes the moment it
// captured each frame into the frame's first bytes, and the reader gives each frame that moment
// as its time: the renderers' capture-to-paint figures then count the way through PipeWire too.
// (No GStreamer header here: the platform layer's and GStreamer's cannot meet in one file.)
#pragma once

#include <memory>
#include <string>

#include "bench/support/camera_mode.h"

namespace bench {

class BarePipeline;

// A camera node that this process offers through pipewiresink mode=provide: the test pattern of
// `mode` (a raw format). Stamped, each frame carries the monotonic clock as it left the source;
// plain, the node is what a camera's producer offers, the pattern drawn into PipeWire's buffers.
class PipeWireCameraProducer {
public:
    enum class Stamps { Plain, Stamped };
    PipeWireCameraProducer(const CameraMode& mode, const std::string& name,
        const std::string& description, Stamps stamps);
    ~PipeWireCameraProducer();
    PipeWireCameraProducer(const PipeWireCameraProducer&) = delete;
    PipeWireCameraProducer& operator=(const PipeWireCameraProducer&) = delete;

    // Sets the node running; false, with the reason in error(), when it does not.
    bool Start();
    const std::string& error() const { return error_; }

private:
    std::unique_ptr<BarePipeline> pipeline_;
    std::string error_;
};

// From now on each frame a pipewiresrc of this process pushes has the capture time stamped into
// it as its time, on the clock of the pipeline that reads it. Call once GStreamer is initialised.
void StartReadingCaptureStamps();

} // namespace bench
