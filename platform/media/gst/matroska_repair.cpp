// The repair of a Matroska take its recording could not finish: its whole frames, read by the
// demultiplexer up to where the file was cut, written again by the multiplexer, which adds the
// length and the index.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/media/gst/gst_handles.h"
#include "platform/media/gst/gst_runtime.h"
#include "platform/media/matroska_take.h"
#include "platform/system/replacement_file.h"
#include "platform/system/take_file.h"

namespace platform::media {
namespace {

using gst::BusHandle;
using gst::ElementHandle;

constexpr const char* kRepairPipeline = "filesrc name=take ! matroskademux ! h264parse name=frames "
                                        "! matroskamux ! fdsink name=file";

struct Frames {
    std::atomic<uint32_t> count { 0 };
    std::atomic<GstClockTime> first { GST_CLOCK_TIME_NONE };
    std::atomic<GstClockTime> end { 0 };
};

GstPadProbeReturn CountFrame(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* frames = static_cast<Frames*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const GstClockTime at = GST_BUFFER_PTS(buffer);
    if (GST_CLOCK_TIME_IS_VALID(at)) {
        if (frames->count == 0)
            frames->first = at;
        const GstClockTime length
            = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0;
        if (at + length > frames->end)
            frames->end = at + length;
    }
    ++frames->count;
    return GST_PAD_PROBE_OK;
}

// Runs the pipeline to its end. A take cut off ends in an error past its last whole frame; that
// is its end, not a failure. The demultiplexer's message when it read nothing.
std::string RunToEnd(GstElement* pipeline, const Frames& frames) {
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return "the take can not be read";
    BusHandle bus = BusHandle::Adopt(gst_element_get_bus(pipeline));
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus.get(), GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    std::string reason;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && frames.count == 0) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        reason = error ? error->message : "the take can not be read";
        g_clear_error(&error);
    }
    gst_message_unref(message);
    // The end of the stream finishes the file when the reading stopped at an error.
    gst_element_send_event(pipeline, gst_event_new_eos());
    gst_element_get_state(pipeline, nullptr, nullptr, GST_SECOND);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return reason;
}

TakeRepair Fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return TakeRepair::Failed;
}

} // namespace

TakeRepair RepairMatroskaTake(const std::string& path, TakeFacts* facts, std::string* error) {
    if (!gst::EnsureGstreamer())
        return Fail(error, "GStreamer can not be started");
    std::string why;
    const int take = platform::system::OpenTakeForReading(path, &why);
    if (take < 0)
        return Fail(error, why);
    struct stat before { };
    fstat(take, &before);
    ::close(take);
    platform::system::ReplacementFile repaired;
    if (!repaired.Open(path))
        return Fail(error, std::strerror(repaired.errorNumber()));
    GError* parseError = nullptr;
    ElementHandle pipeline = ElementHandle::Adopt(static_cast<GstElement*>(
        gst_object_ref_sink(gst_parse_launch(kRepairPipeline, &parseError))));
    g_clear_error(&parseError);
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline.get()), "take");
    GstElement* parse = gst_bin_get_by_name(GST_BIN(pipeline.get()), "frames");
    GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline.get()), "file");
    Frames frames;
    if (source && parse && file) {
        g_object_set(source, "location", path.c_str(), nullptr);
        g_object_set(file, "fd", repaired.descriptor(), nullptr);
        gst::PadHandle output = gst::PadHandle::Adopt(gst_element_get_static_pad(parse, "src"));
        gst_pad_add_probe(output.get(), GST_PAD_PROBE_TYPE_BUFFER, CountFrame, &frames, nullptr);
        why = RunToEnd(pipeline.get(), frames);
    } else {
        why = "the GStreamer elements matroskademux, h264parse or matroskamux are missing";
    }
    for (GstElement* element : { source, parse, file }) {
        if (element)
            gst_object_unref(element);
    }
    if (!why.empty())
        return Fail(error, why);
    if (frames.count == 0)
        return TakeRepair::Empty;
    // The take keeps the time it was last written, which tells when the recording ended.
    const struct timespec times[2] = { before.st_atim, before.st_mtim };
    futimens(repaired.descriptor(), times);
    struct stat after { };
    fstat(repaired.descriptor(), &after);
    if (!repaired.Commit())
        return Fail(error, std::strerror(repaired.errorNumber()));
    if (facts) {
        facts->frames = frames.count;
        facts->seconds = double(frames.end - frames.first) / GST_SECOND;
        facts->bytes = uint64_t(after.st_size);
        facts->ended = before.st_mtime;
    }
    return TakeRepair::Repaired;
}

} // namespace platform::media
