#include "platform/media/gst/camera_source.h"

#include <array>
#include <utility>

#include "platform/media/gst/camera_read_retry.h"
#include "platform/media/gst/flash_pattern.h"
#include "platform/media/gst/pipewire_cameras.h"
#include "platform/media/gst/video_flip.h"
#include "platform/media/pixel_formats.h"
#include "platform/media/v4l2/v4l2_cameras.h"
#include "platform/media/v4l2/v4l2_modes.h"

namespace platform::media::gst {
namespace {

bool IsMjpeg(const CameraDescription& camera) {
    return camera.mode.format == "MJPEG";
}

// A camera's MJPEG frame that lost its end on the way is not passed on: a decoder would paint it
// half grey, and a recording would keep it.
GstPadProbeReturn DropPartialJpeg(GstPad*, GstPadProbeInfo* info, gpointer) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_PAD_PROBE_DROP;
    const bool whole = IsWholeJpegFrame(map.data, map.size);
    gst_buffer_unmap(buffer, &map);
    return whole ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
}

CapsHandle SizedCaps(const char* mediaType, const char* format, const CaptureMode& mode) {
    GstCaps* caps = gst_caps_new_simple(mediaType, "width", G_TYPE_INT, mode.width, "height",
        G_TYPE_INT, mode.height, "framerate", GST_TYPE_FRACTION, mode.fpsNumerator,
        mode.fpsDenominator, nullptr);
    if (format)
        gst_caps_set_simple(caps, "format", G_TYPE_STRING, format, nullptr);
    return CapsHandle::Adopt(caps);
}

// The caps the source element itself is asked for: for a virtual MJPEG camera, the raw frames that
// the encoder after it compresses. They are RGB: the encoder takes YUV input as full-range, which
// the test source's limited-range YUV is not, and the decoded colours would come out faded.
// The test source leaves the chroma of the half-filled last pair of an odd-width YUY2 row unset, so
// such a virtual camera draws RGB that a converter turns into YUY2.
bool ConvertsToOddWidthYuy2(const CameraDescription& camera) {
    return camera.kind == CameraDescription::Kind::Virtual && camera.rgbPath
        && camera.mode.format == "YUY2" && camera.mode.width % 2 != 0;
}

CapsHandle SourceCaps(const CameraDescription& camera) {
    if (camera.kind == CameraDescription::Kind::Virtual && camera.rgbPath && IsMjpeg(camera))
        return SizedCaps("video/x-raw", "RGB", camera.mode);
    if (ConvertsToOddWidthYuy2(camera))
        return SizedCaps("video/x-raw", "RGB", camera.mode);
    return DeliveredCaps(camera);
}

ElementHandle MakeSourceElement(const CameraDescription& camera) {
    if (camera.kind == CameraDescription::Kind::PipeWire)
        return MakePipeWireSource(camera);
    if (camera.kind == CameraDescription::Kind::V4l2) {
        ElementHandle source = MakeElement("v4l2src");
        if (!source)
            return source;
        g_object_set(source.get(), "device", camera.node.c_str(), nullptr);
        // Every reader of the frames is the CPU. Buffers the driver exports as DMA-BUF would be
        // mapped again, and their pages faulted in again, on every read of every frame; the
        // driver's own memory-mapped buffers are mapped once.
        if (OffersV4l2Streaming(camera.node))
            gst_util_set_object_arg(G_OBJECT(source.get()), "io-mode", "mmap");
        WatchCameraReads(source.get());
        return source;
    }
    ElementHandle source = MakeElement("videotestsrc");
    if (!source)
        return source;
    g_object_set(source.get(), "is-live", TRUE, nullptr);
    if (camera.pattern == "flash") {
        AddFlashes(source.get());
        return source;
    }
    if (uint32_t colour = SolidColour(camera.pattern)) {
        gst_util_set_object_arg(G_OBJECT(source.get()), "pattern", "solid-color");
        g_object_set(source.get(), "foreground-color", colour, nullptr);
    } else {
        gst_util_set_object_arg(G_OBJECT(source.get()), "pattern", camera.pattern.c_str());
    }
    return source;
}

// A virtual camera's controls act on its picture through a balance and a flip after its source;
// both pass frames through untouched while the controls are at their defaults.
bool LinkThroughVirtualControls(
    const CameraDescription& camera, GstBin* bin, GstElement* source, GstElement* filter) {
    if (camera.kind != CameraDescription::Kind::Virtual || !camera.rgbPath)
        return gst_element_link(source, filter);
    ElementHandle balance = MakeElement("videobalance");
    ElementHandle flip = MakeElement("videoflip");
    if (!balance || !flip)
        return false;
    gst_object_set_name(GST_OBJECT(balance.get()), "balance");
    gst_object_set_name(GST_OBJECT(flip.get()), "flip");
    SetHorizontalFlip(flip.get(), false);
    gst_bin_add_many(bin, balance.get(), flip.get(), nullptr);
    return gst_element_link_many(source, balance.get(), flip.get(), filter, nullptr);
}

} // namespace

uint32_t SolidColour(const std::string& pattern) {
    static const std::array<std::pair<const char*, uint32_t>, 5> colours { {
        { "red", 0xFFFF0000 },
        { "green", 0xFF00FF00 },
        { "blue", 0xFF0000FF },
        { "white", 0xFFFFFFFF },
        { "black", 0xFF000000 },
    } };
    for (const auto& [name, colour] : colours) {
        if (pattern == name)
            return colour;
    }
    return 0;
}

CapsHandle DeliveredCaps(const CameraDescription& camera) {
    if (!camera.rgbPath)
        return SizedCaps("video/x-bayer", "bggr", camera.mode);
    const PixelFormat* format = PixelFormatNamed(camera.mode.format);
    if (!format)
        return SizedCaps("video/x-raw", camera.mode.format.c_str(), camera.mode);
    return SizedCaps(format->mediaType, format->capsFormat, camera.mode);
}

void DescribeUnshowableFormat(const GstCaps* caps, CameraDescription& camera) {
    camera.rgbPath = false;
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps))
        return;
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    const char* format = gst_structure_get_string(structure, "format");
    const PixelFormat* delivered
        = format ? PixelFormatOfCaps(gst_structure_get_name(structure), format) : nullptr;
    if (delivered)
        camera.unshowableFourCc = delivered->v4l2;
    int width = 0;
    int height = 0;
    if (gst_structure_get_int(structure, "width", &width)
        && gst_structure_get_int(structure, "height", &height) && width > 0 && height > 0) {
        camera.mode.width = width;
        camera.mode.height = height;
    }
}

ElementHandle MakeCameraSource(const CameraDescription& camera) {
    ElementHandle bin = ElementHandle::Adopt(
        static_cast<GstElement*>(gst_object_ref_sink(gst_bin_new("source"))));
    ElementHandle source = MakeSourceElement(camera);
    ElementHandle filter = MakeElement("capsfilter");
    bool encode
        = camera.kind == CameraDescription::Kind::Virtual && camera.rgbPath && IsMjpeg(camera);
    ElementHandle encoder = encode ? MakeElement("jpegenc") : ElementHandle();
    if (!source || !filter || (encode && !encoder))
        return {};
    g_object_set(filter.get(), "caps", SourceCaps(camera).get(), nullptr);
    GstBin* asBin = GST_BIN(bin.get());
    gst_bin_add_many(asBin, source.get(), filter.get(), nullptr);
    GstElement* last = filter.get();
    if (!LinkThroughVirtualControls(camera, asBin, source.get(), filter.get()))
        return {};
    if (encoder) {
        gst_bin_add(asBin, encoder.get());
        if (!gst_element_link(filter.get(), encoder.get()))
            return {};
        last = encoder.get();
    }
    if (ConvertsToOddWidthYuy2(camera)) {
        ElementHandle converter = MakeElement("videoconvert");
        ElementHandle delivered = MakeElement("capsfilter");
        if (!converter || !delivered)
            return {};
        g_object_set(delivered.get(), "caps", DeliveredCaps(camera).get(), nullptr);
        gst_bin_add_many(asBin, converter.get(), delivered.get(), nullptr);
        if (!gst_element_link_many(last, converter.get(), delivered.get(), nullptr))
            return {};
        last = delivered.get();
    }
    PadHandle output = PadHandle::Adopt(gst_element_get_static_pad(last, "src"));
    if (camera.kind == CameraDescription::Kind::V4l2 && IsMjpeg(camera))
        gst_pad_add_probe(
            output.get(), GST_PAD_PROBE_TYPE_BUFFER, DropPartialJpeg, nullptr, nullptr);
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("src", output.get()));
    return bin;
}

} // namespace platform::media::gst
