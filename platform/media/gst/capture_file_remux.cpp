// The remux of a finished Matroska take into an MP4 file: the same frames, not encoded again, with
// the index at the front so that the file plays while it is still being downloaded.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/com/fault_point.h"
#include "platform/com/utf8.h"
#include "platform/media/gst/capture_graph_builder.h"
#include "platform/media/gst/gst_handles.h"
#include "platform/system/replacement_file.h"
#include "platform/window/background_work.h"

namespace platform::media::gst {
namespace {

// Converts a finished Matroska take into an MP4 file without encoding the frames again. The target
// is opened first as a replacement file, and its descriptor is handed to the pipeline's sink.
// RunToEnd then drives the pipeline inside the progress window, polling the bus until end of
// stream or an error. Only a clean end followed by a successful Commit returns S_OK. Every other
// outcome abandons the target and keeps a sentence in lastError_ for GetErrorReason.
constexpr const char16_t* kRemuxingText = u"Saving the recording...";
// The names take, mux and file are looked up after parsing so that the source path, the side file
// and the target descriptor can be set on them.
constexpr const char* kRemuxPipeline = "filesrc name=take ! matroskademux ! h264parse ! "
                                       "mp4mux name=mux faststart=true ! fdsink name=file";

// The loop in RunToEnd stops once done is true or reason is non-empty, so a result with neither
// set means the pipeline never finished.
struct RemuxResult {
    bool done = false;
    std::string reason; // the element's message when it failed
};

// How far the take has been read, in percent.
int PercentRead(GstElement* take, off_t takeBytes) {
    // The position is the source's byte offset, so 750 of 1000 bytes reads 75. A size of zero or
    // less returns 0 rather than dividing by it.
    gint64 position = 0;
    if (takeBytes <= 0 || !gst_element_query_position(take, GST_FORMAT_BYTES, &position))
        return 0;
    // The cap of 99 keeps the bar from reaching 100 until the pipeline has really ended.
    return static_cast<int>(std::min<gint64>(99, position * 100 / takeBytes));
}

// Runs the pipeline to its end; reports progress on the way.
RemuxResult RunToEnd(GstElement* pipeline, GstElement* take, off_t takeBytes,
    const platform::window::ProgressReport& shown) {
    RemuxResult result;
    // When PLAYING fails, reason is already set, so the loop is skipped and the pipeline is still
    // set to NULL below.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        result.reason = "the take can not be read";
    BusHandle bus = BusHandle::Adopt(gst_element_get_bus(pipeline));
    while (result.reason.empty() && !result.done) {
        // Waits at most 200 ms for end of stream or an error. Each timeout reports progress, so
        // the bar moves about five times a second.
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus.get(), 200 * GST_MSECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (!message) {
            shown(PercentRead(take, takeBytes));
            continue;
        }
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            result.done = true;
        } else {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            result.reason = error ? error->message : "the remux failed";
            g_clear_error(&error);
        }
        gst_message_unref(message);
    }
    // Setting NULL stops the pipeline before the side file is unlinked and the target is committed
    // or abandoned.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return result;
}

// Gives a GStreamer message a closing full stop so it reads as a sentence: "x" becomes "x.", and
// an empty string stays empty.
std::string WithStop(std::string sentence) {
    if (!sentence.empty() && sentence.back() != '.')
        sentence += '.';
    return sentence;
}

} // namespace

HRESULT CaptureGraphBuilder::RemuxCaptureFile(
    LPOLESTR oldFile, LPOLESTR newFile, const GUID* subtype) {
    // Cleared first so that GetErrorReason describes only this call.
    lastError_.Clear();
    if (auto injected = platform::InjectedResult("ICaptureFileRemux::RemuxCaptureFile"))
        return *injected;
    if (!oldFile || !newFile || !subtype)
        return E_POINTER;
    if (!(*subtype == MEDIASUBTYPE_MP4))
        return E_INVALIDARG;
    const std::string from = platform::Utf16ToUtf8(oldFile);
    const std::string to = platform::Utf16ToUtf8(newFile);
    platform::system::ReplacementFile target;
    struct stat take { };
    // The stat supplies the size used for percentages. When it fails, target.Open is never
    // reached, so the target shows no failure and errno from stat is reported.
    if (::stat(from.c_str(), &take) != 0 || !target.Open(to)) {
        const int error = target.failure() == platform::system::WriteFailure::None
            ? errno
            : target.errorNumber();
        lastError_.Keep(E_FAIL,
            platform::Utf8ToUtf16(platform::system::WriteFailureText(target.failure(), error, to)));
        return E_FAIL;
    }
    GError* parseError = nullptr;
    ElementHandle pipeline = ElementHandle::Adopt(static_cast<GstElement*>(
        gst_object_ref_sink(gst_parse_launch(kRemuxPipeline, &parseError))));
    g_clear_error(&parseError);
    // Each lookup returns its own reference, and the loop after the run releases all three.
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline.get()), "take");
    GstElement* mux = gst_bin_get_by_name(GST_BIN(pipeline.get()), "mux");
    GstElement* file = gst_bin_get_by_name(GST_BIN(pipeline.get()), "file");
    RemuxResult result;
    if (source && mux && file) {
        // The frames wait beside the take, in its private folder, while the index is made.
        const std::string frames = from + ".frames";
        g_object_set(source, "location", from.c_str(), nullptr);
        g_object_set(mux, "faststart-file", frames.c_str(), nullptr);
        // The sink writes into the replacement file's descriptor, so `to` is untouched until
        // Commit.
        g_object_set(file, "fd", target.descriptor(), nullptr);
        platform::window::RunWithProgress(
            kRemuxingText, [&](const platform::window::ProgressReport& shown) {
                result = RunToEnd(pipeline.get(), source, take.st_size, shown);
            });
        ::unlink(frames.c_str());
    } else {
        result.reason = "the GStreamer elements matroskademux, h264parse or mp4mux are missing";
    }
    for (GstElement* element : { source, mux, file }) {
        if (element)
            gst_object_unref(element);
    }
    // A Commit that fails after a clean end is reported through the target's own failure and error
    // number.
    if (result.done && target.Commit())
        return S_OK;
    const std::string reason = result.done
        ? platform::system::WriteFailureText(target.failure(), target.errorNumber(), to)
        : WithStop(result.reason);
    // Abandon discards the partial output, so a failed remux leaves any earlier `to` in place.
    target.Abandon();
    lastError_.Keep(E_FAIL, platform::Utf8ToUtf16(reason));
    return E_FAIL;
}

} // namespace platform::media::gst
