// The bare recording pipeline: the preview pipeline plus a second branch from the tee into the AVI
// multiplexer and a file sink; end of stream finishes the file. With --x11 the preview branch is
// what a user would run to watch the camera in an X window (see ReferenceDisplay). With --h264 the
// recording branch is Camlark's compressor and Matroska take done by hand: videoconvert to I420,
// the encoder Camlark finds, set by Camlark's own settings at --encoder-quality, h264parse and
// matroskamux with Camlark's clusters.

// Camlark's encoders first: the platform's TRUE and FALSE must come before GLib's macros.
#include "platform/media/gst/h264_encoders.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "bench/recording/recording_sides.h"
#include "bench/support/bare_pipeline.h"
#include "bench/support/figures.h"
#include "bench/support/frame_point.h"
#include "bench/support/process_usage.h"
#include "bench/support/sides.h"
#include "bench/support/source_frames.h"
#include "bench/support/x_server.h"

namespace bench {

namespace fs = std::filesystem;
using namespace recording_keys;
using platform::media::gst::H264Encoder;
using platform::media::gst::WorkingH264Encoder;

namespace {

// The recording branch after the tee's queue, into `file`.
std::string RecordingBranch(const H264Encoder* encoder, const fs::path& file) {
    std::string sink = "filesink location=\"" + file.string() + "\"";
    if (!encoder)
        return "avimux name=mux ! " + sink;
    return std::string("videoconvert ! video/x-raw,format=I420 ! ") + encoder->element
        + " name=encoder ! h264parse ! video/x-h264,stream-format=avc,alignment=au ! matroskamux "
          "name=mux max-cluster-duration=1000000000 min-cluster-duration=500000000 ! "
        + sink;
}

} // namespace

int RunBareRecording(const Options& options) {
    CameraMode mode = ModeFromOptions(options, {});
    double seconds = options.Number("--seconds", 15);
    fs::path scratch = options.Text("--scratch", fs::temp_directory_path().string());
    bool h264 = options.Has("--h264");
    fs::path file = scratch / (h264 ? "bare-recording.mkv" : "bare-recording.avi");
    StartGStreamer();
    const H264Encoder* encoder = h264 ? WorkingH264Encoder() : nullptr;
    if (h264 && !encoder) {
        ReportNote("error", "no H.264 encoder works on this machine");
        return 1;
    }
    bool x11 = options.Has("--x11");
    std::string preview = x11 ? ReferenceDisplay(mode)
                              : PreviewConversion(mode) + " ! fakesink name=display sync=true";
    const std::string sound = options.Has("--sound")
        ? " audiotestsrc is-live=true ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! queue ! "
          "mux."
        : "";
    BarePipeline pipeline(SourceDescription(mode) + " ! tee name=t ! queue ! " + preview
        + " t. ! queue ! " + RecordingBranch(encoder, file) + sound);
    if (encoder) {
        if (GstElement* element = pipeline.Element("encoder"))
            encoder->configure(element, options.Number("--encoder-quality", 0.5));
        ReportNote(kEncoder, encoder->element);
    }
    FramePoint display;
    if (x11)
        display.AtReturnFrom(pipeline.Element("display"));
    else
        display.AtRender(pipeline.Element("display"));
    if (!pipeline.Play() || !display.WaitForFrames(1, 30)) {
        pipeline.TakeBusError();
        ReportNote("error", pipeline.error().empty() ? "no frame in 30 s" : pipeline.error());
        return 1;
    }
    double start = BootClockSeconds();
    double cpuStart = CpuSeconds();
    double xStart = XServerCpuSeconds(options);
    long framesBefore = SourceFramesSoFar();
    // ximagesink's own count leaves out the frames it dropped as late; a fakesink renders all.
    auto painted = [&] {
        return x11 ? SinkRenderedFrames(pipeline.Element("display")) : display.Read().frames;
    };
    long paintedBefore = painted();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double end = BootClockSeconds();
    double cpuEnd = CpuSeconds();
    double xEnd = XServerCpuSeconds(options);
    long framesInWindow = SourceFramesSoFar() - framesBefore;
    long paintedInWindow = painted() - paintedBefore;
    bool finished = pipeline.Finish(60000);
    long framesDelivered = SourceFramesSoFar();
    pipeline.Stop();
    if (!finished)
        ReportNote("error", pipeline.error());

    ReportFigure(kSeconds, end - start);
    ReportFigure(kCpu, cpuEnd - cpuStart);
    ReportFigure(kXServerCpu, xEnd - xStart);
    // Every frame the source made went to the file: the window's CPU is shared by its frames.
    ReportFigure("frames_in_window", static_cast<double>(framesInWindow));
    ReportFigure(kFramesDelivered, static_cast<double>(framesDelivered));
    ReportFigure(kFramesPainted, static_cast<double>(paintedInWindow));
    ReportNote(kRecordedFile, file.string());
    ReportNote(kTake, file.string());
    return finished ? 0 : 1;
}

} // namespace bench
