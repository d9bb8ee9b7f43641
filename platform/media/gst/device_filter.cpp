/*
 * Builds one camera's GStreamer bin, a camera source linked into a tee, and hangs each output off
 * the tee as its own queue, with a jpegdec after it when an MJPEG preview has an RGB path, exposed
 * as a ghost pad of the bin. Create must get through Build before AddOutput is used. Outputs stay
 * in outputs_ until RemoveOutput or the destructor releases their tee pads and elements.
 * EndCaptureOutputs and ResumeOutputs set and clear a drop probe on each capture output's tee pad.
 * FailLiveCamera reaches live filters through a process-wide list guarded by liveLock; after it,
 * the source posts one bus error and drops every frame.
 */
#include "platform/media/gst/device_filter.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "platform/com/utf8.h"
#include "platform/media/gst/camera_source.h"

namespace platform::media::gst {

// One tee branch: teePad is the tee's request pad, given back in RemoveOutput. dropProbe is
// nonzero only from EndCaptureOutputs until ResumeOutputs or RemoveOutput.
struct DeviceFilter::Output {
    OutputKind kind;
    PadHandle teePad;
    ElementHandle queue;
    ElementHandle decoder;
    GstPad* pad = nullptr; // the bin's ghost pad; the bin owns it
    gulong dropProbe = 0;
};

namespace {

// A preview may lose frames but must never hold the camera up; a recording keeps up to two seconds
// of frames when the disk lags, and loses the oldest beyond that.
void ConfigureQueue(GstElement* queue, DeviceFilter::OutputKind kind) {
    // A leaky-downstream queue drops its oldest buffers when full instead of blocking the tee, so
    // one slow branch does not stall the other branches fed by the same source.
    gst_util_set_object_arg(G_OBJECT(queue), "leaky", "downstream");
    if (kind == DeviceFilter::OutputKind::Preview) {
        // A zero turns a limit off, so the preview queue is bounded only by its count of two
        // buffers.
        g_object_set(queue, "max-size-buffers", 2u, "max-size-bytes", 0u, "max-size-time",
            guint64(0), nullptr);
    } else {
        // The capture queue is bounded by buffered duration alone, 2 * GST_SECOND, whatever the
        // frame count or size.
        g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time",
            guint64(2 * GST_SECOND), nullptr);
    }
}

// EndCaptureOutputs puts this on a capture output's tee pad, so no frame follows the end of stream
// sent into that queue.
GstPadProbeReturn DropFrame(GstPad*, GstPadProbeInfo*, gpointer) {
    return GST_PAD_PROBE_DROP;
}

// A V4L2 camera streams into the few buffers its driver lends. A recording keeps frames far
// longer than the preview, in its queue and in the multiplexer, which holds the last one until
// the next comes: with the driver's own buffers the camera would stall behind a slow disk, and
// could not be opened again after a failed read while the recording holds one. The recording
// gets copies, and the driver its buffers back at once.
GstPadProbeReturn CopyDriverFrame(GstPad*, GstPadProbeInfo* info, gpointer) {
    // A buffer without a pool passes unchanged. A pooled one is replaced.
    GstBuffer* lent = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!lent || !lent->pool)
        return GST_PAD_PROBE_OK;
    // The deep copy is made before the lent buffer is unreffed. Swapping the probe's data sends
    // the copy downstream in its place.
    GST_PAD_PROBE_INFO_DATA(info) = gst_buffer_copy_deep(lent);
    gst_buffer_unref(lent);
    return GST_PAD_PROBE_OK;
}

// The filters alive now, for the test seam's camera failures.
std::mutex liveLock;
// A function-local static, so the vector exists before any constructor registers a filter. Every
// use goes through liveLock.
std::vector<DeviceFilter*>& LiveFilters() {
    static std::vector<DeviceFilter*> filters;
    return filters;
}

} // namespace

// When Build fails, the half-made filter is released and the caller gets null. The hold moved into
// it goes with it.
DeviceFilter* DeviceFilter::Create(const CameraDescription& camera, DeviceHold hold) {
    auto* filter = new DeviceFilter(camera, std::move(hold));
    if (!filter->Build()) {
        filter->Release();
        return nullptr;
    }
    return filter;
}

DeviceFilter::DeviceFilter(const CameraDescription& camera, DeviceHold hold)
    : camera_(camera), hold_(std::move(hold)) {
    // Registered from construction on, so FailLiveCamera can reach the filter as soon as it
    // exists.
    std::lock_guard guard(liveLock);
    LiveFilters().push_back(this);
}

DeviceFilter::~DeviceFilter() {
    {
        std::lock_guard guard(liveLock);
        auto& live = LiveFilters();
        // Taken off the list under the lock before any teardown, so FailLiveCamera cannot reach a
        // filter being destroyed.
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    // Setting the bin to NULL first stops its streaming before the branches are taken apart.
    if (bin_)
        gst_element_set_state(bin_.get(), GST_STATE_NULL);
    // RemoveOutput erases the matching entry, so removing the last one each time empties the
    // vector.
    while (!outputs_.empty())
        RemoveOutput(outputs_.back()->pad);
}

bool DeviceFilter::Build() {
    // gst_object_ref_sink turns the new bin's floating reference into a full one, which the handle
    // then owns.
    bin_
        = ElementHandle::Adopt(static_cast<GstElement*>(gst_object_ref_sink(gst_bin_new(nullptr))));
    // The source is built in camera_.mode. FailStreaming and ReplaceSource look it up later by the
    // name "source".
    ElementHandle source = MakeCameraSource(camera_);
    tee_ = MakeElement("tee");
    if (!source || !tee_)
        return false;
    // With allow-not-linked set, the tee keeps flowing while it has no outputs, or only unlinked
    // ones, instead of failing with not-linked.
    g_object_set(tee_.get(), "allow-not-linked", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(bin_.get()), source.get(), tee_.get(), nullptr);
    // False when the source cannot link to the tee. Create then releases the filter.
    return gst_element_link(source.get(), tee_.get());
}

// Mirrors BuildOutput's decode choice. Only a preview of an MJPEG camera with an RGB path gets raw
// video. Example: MJPEG at 1280x720 and 30/1 gives video/x-raw, width 1280, height 720, framerate
// 30/1.
CapsHandle DeviceFilter::OutputCaps(OutputKind kind) const {
    CapsHandle delivered = DeliveredCaps(camera_);
    if (kind == OutputKind::Capture || camera_.mode.format != "MJPEG" || !camera_.rgbPath)
        return delivered;
    const CaptureMode& mode = camera_.mode;
    return CapsHandle::Adopt(gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, mode.width,
        "height", G_TYPE_INT, mode.height, "framerate", GST_TYPE_FRACTION, mode.fpsNumerator,
        mode.fpsDenominator, nullptr));
}

// Read from camera_.mode, which ReplaceSource updates.
StreamFormat DeviceFilter::Format() const {
    const CaptureMode& mode = camera_.mode;
    return { mode.width, mode.height, mode.fpsNumerator, mode.fpsDenominator };
}

// BuildOutput fails only before anything is added to the bin, so dropping the unique_ptr leaves
// the bin as it was.
GstPad* DeviceFilter::AddOutput(OutputKind kind) {
    auto output = std::make_unique<Output>();
    output->kind = kind;
    if (!BuildOutput(*output))
        return nullptr;
    outputs_.push_back(std::move(output));
    return outputs_.back()->pad;
}

bool DeviceFilter::BuildOutput(Output& output) {
    // The same condition OutputCaps uses, so the caps an output announces match what it sends.
    bool decode
        = output.kind == OutputKind::Preview && camera_.mode.format == "MJPEG" && camera_.rgbPath;
    output.queue = MakeElement("queue");
    output.decoder = decode ? MakeElement("jpegdec") : ElementHandle();
    if (!output.queue || (decode && !output.decoder))
        return false;
    ConfigureQueue(output.queue.get(), output.kind);
    GstBin* bin = GST_BIN(bin_.get());
    gst_bin_add(bin, output.queue.get());
    GstElement* last = output.queue.get();
    if (output.decoder) {
        gst_bin_add(bin, output.decoder.get());
        gst_element_link(output.queue.get(), output.decoder.get());
        last = output.decoder.get();
    }
    // The tee hands out a new src_%u pad. The handle keeps it until RemoveOutput releases it.
    output.teePad = PadHandle::Adopt(gst_element_request_pad_simple(tee_.get(), "src_%u"));
    PadHandle queueInput = PadHandle::Adopt(gst_element_get_static_pad(output.queue.get(), "sink"));
    PadHandle lastOutput = PadHandle::Adopt(gst_element_get_static_pad(last, "src"));
    // outputsMade_ only grows, so names stay unique after removals: output_0 and output_1 are
    // made, output_1 is removed, and the next is output_2.
    std::string name = "output_" + std::to_string(outputsMade_++);
    // The ghost pad targets the last element's src pad. The bin takes it at gst_element_add_pad.
    output.pad = gst_ghost_pad_new(name.c_str(), lastOutput.get());
    gst_pad_link(output.teePad.get(), queueInput.get());
    // Only a V4L2 capture branch copies frames. A preview queue holds at most two driver buffers
    // and gives them back quickly.
    if (output.kind == OutputKind::Capture && camera_.kind == CameraDescription::Kind::V4l2)
        gst_pad_add_probe(
            queueInput.get(), GST_PAD_PROBE_TYPE_BUFFER, CopyDriverFrame, nullptr, nullptr);
    // A pad added to an element that is already running is activated first, so it can pass data at
    // once.
    if (GST_STATE(bin_.get()) > GST_STATE_NULL)
        gst_pad_set_active(output.pad, TRUE);
    gst_element_add_pad(bin_.get(), output.pad);
    // The new elements start in NULL. Syncing them with the bin lets the branch flow without
    // restarting the bin.
    if (GST_STATE(bin_.get()) > GST_STATE_NULL) {
        gst_element_sync_state_with_parent(output.queue.get());
        if (output.decoder)
            gst_element_sync_state_with_parent(output.decoder.get());
    }
    return true;
}

// Outputs are matched by ghost pad. An unknown pad changes nothing.
void DeviceFilter::RemoveOutput(GstPad* pad) {
    for (auto it = outputs_.begin(); it != outputs_.end(); ++it) {
        Output& output = **it;
        if (output.pad != pad)
            continue;
        GstBin* bin = GST_BIN(bin_.get());
        gst_element_remove_pad(bin_.get(), output.pad);
        // Removes the drop probe while the tee pad it sits on still exists.
        if (output.dropProbe)
            gst_pad_remove_probe(output.teePad.get(), output.dropProbe);
        gst_element_release_request_pad(tee_.get(), output.teePad.get());
        // Each element is stopped before it leaves the bin. The decoder is null for a branch
        // without decoding and is skipped.
        for (GstElement* element : { output.decoder.get(), output.queue.get() }) {
            if (element) {
                gst_element_set_state(element, GST_STATE_NULL);
                gst_bin_remove(bin, element);
            }
        }
        // Erasing destroys the Output with its handles. The loop returns at once because the
        // iterator is no longer valid.
        outputs_.erase(it);
        return;
    }
}

// Outputs that are already dropping are skipped, so a repeated call sends no second end of stream.
// Returns whether any capture output was ended by this call.
bool DeviceFilter::EndCaptureOutputs() {
    bool ended = false;
    for (auto& output : outputs_) {
        if (output->kind != OutputKind::Capture || output->dropProbe)
            continue;
        output->dropProbe = gst_pad_add_probe(output->teePad.get(),
            GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST), DropFrame,
            nullptr, nullptr);
        PadHandle queueInput
            = PadHandle::Adopt(gst_element_get_static_pad(output->queue.get(), "sink"));
        // The EOS goes straight into the queue's sink pad rather than through the tee, so previews
        // keep running. It arrives after the frames already queued.
        gst_pad_send_event(queueInput.get(), gst_event_new_eos());
        ended = true;
    }
    return ended;
}

// Clearing dropProbe lets a later EndCaptureOutputs end these outputs again.
void DeviceFilter::ResumeOutputs() {
    for (auto& output : outputs_) {
        if (output->dropProbe) {
            gst_pad_remove_probe(output->teePad.get(), output->dropProbe);
            output->dropProbe = 0;
        }
    }
}

bool DeviceFilter::InCaptureOutput(const GstElement* element) const {
    for (const auto& output : outputs_) {
        // Only the queue is compared. A capture branch never has a decoder.
        if (output->kind == OutputKind::Capture && output->queue.get() == element)
            return true;
    }
    return false;
}

HRESULT DeviceFilter::PrepareToRun() {
    // failure_ is never cleared, so every run after a failure fails with the same reason, which is
    // kept for GetErrorReason.
    if (failure_.empty())
        return S_OK;
    lastError_.Keep(E_FAIL, platform::Utf8ToUtf16(failure_));
    return E_FAIL;
}

void DeviceFilter::KeepRefusal(const std::string& refusal) {
    // An empty refusal keeps S_OK, clearing the earlier error.
    lastError_.Keep(refusal.empty() ? S_OK : E_FAIL, platform::Utf8ToUtf16(refusal));
}

HRESULT DeviceFilter::GetErrorReason(HRESULT* result, BSTR* reason) {
    return lastError_.Tell(result, reason);
}

bool DeviceFilter::FailLiveCamera(const std::string& identity, const std::string& reason) {
    // The lock is held through FailStreaming so the filter cannot be destroyed meanwhile. Only the
    // first filter with a matching identity is failed.
    std::lock_guard guard(liveLock);
    for (DeviceFilter* filter : LiveFilters()) {
        if (filter->camera_.identity == identity) {
            filter->FailStreaming(reason);
            return true;
        }
    }
    return false;
}

void DeviceFilter::FailStreaming(const std::string& reason) {
    // Only the first reason counts. failure_ is set even when no source pad is found, so
    // PrepareToRun still fails.
    if (!failure_.empty())
        return;
    failure_ = reason;
    ElementHandle source = ElementHandle::Adopt(gst_bin_get_by_name(GST_BIN(bin_.get()), "source"));
    PadHandle output
        = source ? PadHandle::Adopt(gst_element_get_static_pad(source.get(), "src")) : PadHandle();
    if (output) {
        // The probe sits on the source's src pad, ahead of the tee, so every output loses frames
        // together.
        gst_pad_add_probe(output.get(),
            GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            DropAfterFailure, this, nullptr);
    }
}

// Runs on the camera's streaming thread: the first frame after the failure tells it on the bus,
// as a driver does; no frame passes any more.
GstPadProbeReturn DeviceFilter::DropAfterFailure(GstPad* pad, GstPadProbeInfo*, gpointer self) {
    auto* filter = static_cast<DeviceFilter*>(self);
    // exchange lets exactly one frame post the error, even if probes race.
    if (!filter->failureTold_.exchange(true)) {
        // gst_pad_get_parent returns a reference, dropped after posting.
        GstElement* source = GST_ELEMENT(gst_pad_get_parent(pad));
        GError* error = g_error_new_literal(
            GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, filter->failure_.c_str());
        gst_element_post_message(
            source, gst_message_new_error(GST_OBJECT(source), error, "failed by the test seam"));
        g_error_free(error);
        gst_object_unref(source);
    }
    // Every frame is dropped, the one that posted the error included.
    return GST_PAD_PROBE_DROP;
}

bool DeviceFilter::HasCaptureOutput() const {
    for (const auto& output : outputs_) {
        if (output->kind == OutputKind::Capture)
            return true;
    }
    return false;
}

} // namespace platform::media::gst
