/*
 * Builds a bin of the fast YUV converter, videoconvert and a BGRx capsfilter, then watches the
 * bin's output with a pad probe that runs on the streaming thread. The probe keeps a reference to
 * the newest buffer and the layout from the latest caps event, both under lock_. GetCurrentBuffer
 * copies the two under that lock and converts outside it. Buffers are kept only after
 * SetBufferSamples(TRUE). Turning buffering off, stopping, disconnecting or reaching end of stream
 * drops the kept frame. Connected and Disconnected record the agreed format, which
 * GetConnectedMediaType reports as RGB24.
 */
#include "platform/media/gst/sample_grabber.h"

#include "platform/media/gst/yuv_to_bgrx.h"

#include <cstring>

#include "platform/com/com.h"
#include "platform/com/fault_point.h"
#include "platform/media/bitmap_rows.h"

namespace platform::media::gst {
namespace {

CapsHandle BgrCaps() {
    return CapsHandle::Adopt(gst_caps_from_string("video/x-raw,format=BGRx"));
}

} // namespace

// When Build fails, the half-built grabber is released here, so the caller gets null and owns
// nothing.
SampleGrabber* SampleGrabber::Create() {
    auto* grabber = new SampleGrabber();
    if (!grabber->Build()) {
        grabber->Release();
        return nullptr;
    }
    return grabber;
}

// The bin is taken to NULL first, which stops its streaming before the handle lets it go.
SampleGrabber::~SampleGrabber() {
    if (bin_)
        gst_element_set_state(bin_.get(), GST_STATE_NULL);
}

bool SampleGrabber::Build() {
    // Sinks the floating reference so that bin_ holds the bin outright.
    bin_
        = ElementHandle::Adopt(static_cast<GstElement*>(gst_object_ref_sink(gst_bin_new(nullptr))));
    // The camera's YUV is converted by the fast converter; anything else passes it for
    // videoconvert.
    ElementHandle fast = MakeElement(kYuvToBgrxElement);
    ElementHandle converter = MakeElement("videoconvert");
    ElementHandle format = MakeElement("capsfilter");
    if (!fast || !converter || !format)
        return false;
    // The output format is fixed at BGRx whatever the input, so the layout that Negotiated records
    // is a packed four-byte format.
    g_object_set(format.get(), "caps", BgrCaps().get(), nullptr);
    gst_bin_add_many(GST_BIN(bin_.get()), fast.get(), converter.get(), format.get(), nullptr);
    if (!gst_element_link_many(fast.get(), converter.get(), format.get(), nullptr))
        return false;
    PadHandle input = PadHandle::Adopt(gst_element_get_static_pad(fast.get(), "sink"));
    PadHandle output = PadHandle::Adopt(gst_element_get_static_pad(format.get(), "src"));
    // Accepts compares offered caps with the fast converter's sink template, so the grabber takes
    // exactly what that template allows.
    inputTemplate_ = CapsHandle::Adopt(gst_pad_get_pad_template_caps(input.get()));
    // The ghost pads expose the inner pads as the bin's "sink" and "src", which AcquireInput and
    // Output look up by name.
    gst_element_add_pad(bin_.get(), gst_ghost_pad_new("sink", input.get()));
    gst_element_add_pad(bin_.get(), gst_ghost_pad_new("src", output.get()));
    // The probe sits after the capsfilter, so it sees converted BGRx buffers and the caps event
    // describing them. EVENT_DOWNSTREAM adds caps and EOS events to the buffers it sees.
    gst_pad_add_probe(output.get(),
        GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM), OnData,
        this, nullptr);
    return true;
}

bool SampleGrabber::Accepts(GstCaps* caps) const {
    return gst_caps_can_intersect(caps, inputTemplate_.get());
}

// Returns a new reference to the ghost sink pad, which the caller must unref.
GstPad* SampleGrabber::AcquireInput() {
    return gst_element_get_static_pad(bin_.get(), "sink");
}

// Returns a borrowed pointer: unlike AcquireInput, the reference added by get_static_pad is
// dropped when the handle goes out of scope.
GstPad* SampleGrabber::Output() {
    PadHandle pad = PadHandle::Adopt(gst_element_get_static_pad(bin_.get(), "src"));
    return pad.get(); // the bin keeps its pad
}

// Each structure is renamed to raw video and given format BGRx, and its other fields stay. For
// example, image/jpeg,width=640,height=480 becomes video/x-raw,width=640,height=480,format=BGRx.
CapsHandle SampleGrabber::OutputCaps(GstCaps* input) const {
    CapsHandle caps = CapsHandle::Adopt(gst_caps_copy(input));
    for (guint i = 0; i < gst_caps_get_size(caps.get()); ++i) {
        GstStructure* structure = gst_caps_get_structure(caps.get(), i);
        gst_structure_set_name(structure, "video/x-raw");
        gst_structure_set(structure, "format", G_TYPE_STRING, "BGRx", nullptr);
    }
    return caps;
}

void SampleGrabber::Connected(const StreamFormat& format) {
    connected_ = format;
}

// Clearing hasLayout_ makes GetCurrentBuffer refuse until a new caps event arrives. connected_ is
// set without the lock because the streaming thread never reads it.
void SampleGrabber::Disconnected() {
    connected_.reset();
    std::lock_guard guard(lock_);
    newest_.Reset();
    hasLayout_ = false;
}

void SampleGrabber::Stopped() {
    DropNewest();
}

void SampleGrabber::DropNewest() {
    // The old buffer is swapped into a local declared before the guard, so it is unreferenced
    // after the lock is released.
    BufferHandle dropped;
    std::lock_guard guard(lock_);
    std::swap(newest_, dropped);
}

// Buffers go to Keep, a caps event updates the layout, and EOS drops the kept frame. Each item
// then passes downstream untouched.
GstPadProbeReturn SampleGrabber::OnData(GstPad*, GstPadProbeInfo* info, gpointer self) {
    auto* grabber = static_cast<SampleGrabber*>(self);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        grabber->Keep(GST_PAD_PROBE_INFO_BUFFER(info));
    } else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
               GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        grabber->Negotiated(caps);
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
        grabber->DropNewest(); // the camera delivers no more
    }
    return GST_PAD_PROBE_OK;
}

void SampleGrabber::Keep(GstBuffer* buffer) {
    // Buffering is off by default, so no buffer is held until a caller asks for samples.
    if (!buffering_.load(std::memory_order_relaxed))
        return;
    // Takes its own reference so the frame outlives its trip downstream. The buffer it replaces is
    // released after the lock, as in DropNewest.
    BufferHandle kept = BufferHandle::Ref(buffer);
    std::lock_guard guard(lock_);
    std::swap(newest_, kept);
}

void SampleGrabber::Negotiated(GstCaps* caps) {
    std::lock_guard guard(lock_);
    // Caps that fail to parse clear hasLayout_, so a stale layout is never used for a copy.
    hasLayout_ = gst_video_info_from_caps(&layout_, caps);
}

HRESULT SampleGrabber::SetMediaType(const AM_MEDIA_TYPE* type) {
    // A fault point may answer in place of the method; it is checked before the arguments.
    if (auto injected = platform::InjectedResult("ISampleGrabber::SetMediaType"))
        return *injected;
    if (!type)
        return E_POINTER;
    // The type is only checked, never stored: the grabber's output does not depend on it.
    bool formatOk = type->formattype == FORMAT_VideoInfo || type->formattype == GUID_NULL;
    if (!(type->majortype == MEDIATYPE_Video) || !(type->subtype == MEDIASUBTYPE_RGB24)
        || !formatOk)
        return E_INVALIDARG;
    return S_OK;
}

HRESULT SampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* type) {
    if (auto injected = platform::InjectedResult("ISampleGrabber::GetConnectedMediaType"))
        return *injected;
    if (!type)
        return E_POINTER;
    if (!connected_)
        return VFW_E_NOT_CONNECTED;
    // Built from the connected stream's size and rate, not from the caps seen on the stream.
    VIDEOINFOHEADER info = MakeRgb24VideoInfo(connected_->width, connected_->height,
        connected_->fpsNumerator, connected_->fpsDenominator);
    // pbFormat is allocated with CoTaskMemAlloc, the allocator AM_MEDIA_TYPE users free it with.
    // If allocation fails, *type is left untouched.
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(info)));
    if (!block)
        return E_OUTOFMEMORY;
    std::memcpy(block, &info, sizeof(info));
    *type = {};
    type->majortype = MEDIATYPE_Video;
    type->subtype = MEDIASUBTYPE_RGB24;
    type->bFixedSizeSamples = TRUE;
    type->bTemporalCompression = FALSE;
    // Reports one frame's byte count as the fixed sample size.
    type->lSampleSize = info.bmiHeader.biSizeImage;
    type->formattype = FORMAT_VideoInfo;
    type->cbFormat = sizeof(info);
    type->pbFormat = block;
    return S_OK;
}

HRESULT SampleGrabber::SetBufferSamples(BOOL buffer) {
    if (auto injected = platform::InjectedResult("ISampleGrabber::SetBufferSamples"))
        return *injected;
    buffering_ = buffer != FALSE;
    // Turning buffering off also drops the kept frame, so a frame from before is not kept across.
    if (!buffer) {
        std::lock_guard guard(lock_);
        newest_.Reset();
    }
    return S_OK;
}

HRESULT SampleGrabber::GetCurrentBuffer(LONG* bufferSize, LONG* buffer) {
    if (auto injected = platform::InjectedResult("ISampleGrabber::GetCurrentBuffer"))
        return *injected;
    // A null buffer asks only for the size: *bufferSize gets the byte count and nothing is copied.
    if (!bufferSize)
        return E_POINTER;
    BufferHandle frame;
    GstVideoInfo layout;
    {
        // Takes a reference to the frame and a copy of the layout under the lock, then copies
        // pixels outside it. The streaming thread is not held up, and the frame stays alive if
        // Keep replaces it meanwhile.
        std::lock_guard guard(lock_);
        if (!buffering_ || !newest_ || !hasLayout_)
            return VFW_E_WRONG_STATE;
        frame = newest_;
        layout = layout_;
    }
    int width = GST_VIDEO_INFO_WIDTH(&layout);
    int height = GST_VIDEO_INFO_HEIGHT(&layout);
    size_t targetStride = BitmapStride(width, 24);
    size_t frameBytes = targetStride * static_cast<size_t>(height);
    if (!buffer) {
        *bufferSize = static_cast<LONG>(frameBytes);
        return S_OK;
    }
    // A negative or too small size gives E_INVALIDARG and leaves *bufferSize unchanged.
    if (*bufferSize < 0 || static_cast<size_t>(*bufferSize) < frameBytes)
        return E_INVALIDARG;
    GstVideoMeta* meta = gst_buffer_get_video_meta(frame.get());
    // Video meta, when the buffer carries it, gives the actual stride and offset; otherwise the
    // caps layout gives them. For 640-wide BGRx the stride is 2560 and pixelBytes is 4.
    size_t sourceStride = meta ? meta->stride[0] : GST_VIDEO_INFO_PLANE_STRIDE(&layout, 0);
    size_t offset = meta ? meta->offset[0] : GST_VIDEO_INFO_PLANE_OFFSET(&layout, 0);
    size_t pixelBytes = static_cast<size_t>(GST_VIDEO_INFO_COMP_PSTRIDE(&layout, 0));
    size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
    MappedBuffer mapped(frame.get());
    // The map must reach the last row's start plus one row. With height 480, stride 2560 and
    // offset 0, that is 2560 * 479 + 2560 = 1,228,800 bytes. The height check comes first, because
    // height 0 would make height - 1 negative.
    if (!mapped.ok() || height <= 0
        || mapped.size() < offset + sourceStride * (height - 1) + rowBytes)
        return E_FAIL;
    CopyPixelsBottomUp(mapped.data() + offset, sourceStride, pixelBytes,
        reinterpret_cast<uint8_t*>(buffer), targetStride, width, height);
    *bufferSize = static_cast<LONG>(frameBytes);
    return S_OK;
}

} // namespace platform::media::gst
