/*
 * Builds a bin of videoconvert, an I420 capsfilter, the chosen H.264 encoder, h264parse and an
 * avc/au capsfilter. The bin gets a ghost src pad on the last capsfilter and a sink ghost pad with
 * no target yet. Accepts records whether the offered caps are JPEG. AcquireInput then places
 * jpegdec ahead of videoconvert when they are, points the sink ghost pad at the first element, and
 * allows this only once. Encoder settings are applied at Build and again before each run.
 */
#include "platform/media/gst/video_compressor.h"

namespace platform::media::gst {
namespace {

constexpr const char* kCompressedCaps = "video/x-h264,stream-format=avc,alignment=au";

bool IsJpeg(GstCaps* caps) {
    CapsHandle jpeg = CapsHandle::Adopt(gst_caps_from_string("image/jpeg"));
    return gst_caps_can_intersect(caps, jpeg.get());
}

// A null element from the factory passes through as null. Once added, the bin holds the element
// and the returned pointer is borrowed.
GstElement* AddToBin(GstElement* bin, const char* factory) {
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (element && !gst_bin_add(GST_BIN(bin), element))
        return nullptr;
    return element;
}

// The capsfilter keeps its own reference to the caps, so the parsed caps are released on return.
GstElement* AddCapsFilter(GstElement* bin, const char* caps) {
    GstElement* filter = AddToBin(bin, "capsfilter");
    if (filter) {
        CapsHandle fixed = CapsHandle::Adopt(gst_caps_from_string(caps));
        g_object_set(filter, "caps", fixed.get(), nullptr);
    }
    return filter;
}

} // namespace

VideoCompressor* VideoCompressor::Create() {
    const H264Encoder* encoder = WorkingH264Encoder();
    if (!encoder)
        return nullptr;
    auto* compressor = new VideoCompressor(*encoder);
    if (!compressor->Build()) {
        compressor->Release();
        return nullptr;
    }
    return compressor;
}

VideoCompressor::~VideoCompressor() {
    if (bin_)
        gst_element_set_state(bin_.get(), GST_STATE_NULL);
}

bool VideoCompressor::Build() {
    bin_ = MakeElement("bin");
    if (!bin_)
        return false;
    GstElement* bin = bin_.get();
    convert_ = AddToBin(bin, "videoconvert");
    GstElement* pixels = AddCapsFilter(bin, "video/x-raw,format=I420");
    encoderElement_ = AddToBin(bin, encoder_.element);
    GstElement* parse = AddToBin(bin, "h264parse");
    GstElement* form = AddCapsFilter(bin, kCompressedCaps);
    // Any missing element or failed link fails Build, and Create then releases the compressor.
    if (!convert_ || !pixels || !encoderElement_ || !parse || !form
        || !gst_element_link_many(convert_, pixels, encoderElement_, parse, form, nullptr))
        return false;
    encoder_.configure(encoderElement_, quality_);
    // The sink pad gets its target only in AcquireInput, once it is known whether jpegdec goes
    // first.
    input_ = gst_ghost_pad_new_no_target("sink", GST_PAD_SINK);
    PadHandle formed = PadHandle::Adopt(gst_element_get_static_pad(form, "src"));
    output_ = gst_ghost_pad_new("src", formed.get());
    return gst_element_add_pad(bin, input_) && gst_element_add_pad(bin, output_);
}

bool VideoCompressor::Accepts(GstCaps* caps) const {
    CapsHandle taken = CapsHandle::Adopt(gst_caps_from_string("video/x-raw; image/jpeg"));
    // Caps that are neither raw nor JPEG return here and leave the earlier answer in place.
    if (!gst_caps_can_intersect(caps, taken.get()))
        return false;
    jpegInput_ = IsJpeg(caps);
    return true;
}

GstPad* VideoCompressor::AcquireInput() {
    // A second acquire returns null, because the ghost pad has a single target.
    if (inputTaken_)
        return nullptr;
    GstElement* first = convert_;
    if (jpegInput_) {
        GstElement* decode = AddToBin(bin_.get(), "jpegdec");
        if (!decode || !gst_element_link(decode, convert_))
            return nullptr;
        first = decode;
    }
    PadHandle target = PadHandle::Adopt(gst_element_get_static_pad(first, "sink"));
    if (!gst_ghost_pad_set_target(GST_GHOST_PAD(input_), target.get()))
        return nullptr;
    inputTaken_ = true;
    // The caller gets its own reference to the ghost pad.
    return GST_PAD(gst_object_ref(input_));
}

// The output caps never depend on the input: always H.264 in avc form, in whole access units.
CapsHandle VideoCompressor::OutputCaps(GstCaps*) const {
    return CapsHandle::Adopt(gst_caps_from_string(kCompressedCaps));
}

HRESULT VideoCompressor::PrepareToRun() {
    // put_Quality only stores the value; it reaches the encoder here, before each run.
    encoder_.configure(encoderElement_, quality_);
    return S_OK;
}

HRESULT VideoCompressor::put_Quality(double quality) {
    // Written as a negated range test so that NaN is rejected too.
    if (!(quality >= 0 && quality <= 1))
        return E_INVALIDARG;
    quality_ = quality;
    return S_OK;
}

HRESULT VideoCompressor::get_Quality(double* quality) {
    if (!quality)
        return E_POINTER;
    *quality = quality_;
    return S_OK;
}

} // namespace platform::media::gst
