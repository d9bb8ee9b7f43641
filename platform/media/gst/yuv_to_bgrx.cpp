/*
 * A GStreamer video filter that turns the YUV formats marked for BGRx in the pixel-format table
 * into BGRx with libyuv, and lets every other frame pass through. In caps negotiation, sink caps
 * that hold a convertible format offer BGRx on the source side, and source caps that hold BGRx
 * offer the convertible list on the sink side, each alongside the unchanged caps. SetInfo then
 * either chooses passthrough or stores the input's colour matrix, which TransformFrame uses on
 * every frame. RegisterYuvToBgrx registers the type by name once.
 */
#include "platform/media/gst/yuv_to_bgrx.h"

// The platform's TRUE and FALSE must be declared before GLib defines its macros of those names.
#include "platform/media/pixel_formats.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>
#include <libyuv.h>

namespace platform::media::gst {
namespace {

// Built once from the pixel-format table; these caps format names are the only ones the element
// converts.
const std::vector<const char*> kConvertedFormats = FormatsToBgrx();

// The GstVideoFilter must stay the first member, because the callbacks cast the filter pointer
// straight to this struct.
struct YuvToBgrx {
    GstVideoFilter parent;
    // Set by SetInfo from the input's colorimetry, and null when libyuv has no constants for that
    // matrix.
    const libyuv::YuvConstants* matrix;
};

struct YuvToBgrxClass {
    GstVideoFilterClass parent;
};

// Defines yuv_to_bgrx_get_type together with the class_init and init hooks below, with
// GstVideoFilter as the parent type.
G_DEFINE_TYPE(YuvToBgrx, yuv_to_bgrx, GST_TYPE_VIDEO_FILTER)

bool IsConverted(const char* format) {
    // A null format never matches, and an empty list matches nothing.
    for (const char* converted : kConvertedFormats) {
        if (format && std::strcmp(format, converted) == 0)
            return true;
    }
    return false;
}

// Whether a structure's format field (a string, a list, or none: any) holds `wanted`.
template <class Test> bool FormatHolds(const GstStructure* structure, Test wanted) {
    const GValue* format = gst_structure_get_value(structure, "format");
    if (!format)
        return true;
    if (G_VALUE_HOLDS_STRING(format))
        return wanted(g_value_get_string(format));
    // A list holds the format when any of its string items does; non-string items are skipped. A
    // value of any other type, such as a range, never holds it.
    if (GST_VALUE_HOLDS_LIST(format)) {
        for (guint i = 0; i < gst_value_list_get_size(format); ++i) {
            const GValue* item = gst_value_list_get_value(format, i);
            if (G_VALUE_HOLDS_STRING(item) && wanted(g_value_get_string(item)))
                return true;
        }
    }
    return false;
}

// `structure` with another format and no colour description of its own.
GstStructure* WithFormats(const GstStructure* structure, const GValue* formats) {
    // The YUV colorimetry and chroma-site are dropped so that the new format can negotiate with
    // whatever colour description its peer offers.
    GstStructure* copy = gst_structure_copy(structure);
    gst_structure_set_value(copy, "format", formats);
    gst_structure_remove_fields(copy, "colorimetry", "chroma-site", nullptr);
    return copy;
}

// For each structure, in order, it adds the converted alternative when one applies and then the
// structure unchanged, so passthrough stays possible. For example, sink caps YUY2 1280x720 give
// BGRx 1280x720 followed by YUY2 1280x720. When a filter is given, the result is intersected with
// it, keeping the filter's order.
GstCaps* TransformCaps(
    GstBaseTransform*, GstPadDirection direction, GstCaps* caps, GstCaps* filter) {
    GValue bgrx = G_VALUE_INIT;
    g_value_init(&bgrx, G_TYPE_STRING);
    g_value_set_string(&bgrx, "BGRx");
    GValue yuv = G_VALUE_INIT;
    // The list takes ownership of each appended item, so only bgrx and yuv themselves are unset
    // after the loop.
    gst_value_list_init(&yuv, kConvertedFormats.size());
    for (const char* format : kConvertedFormats) {
        GValue item = G_VALUE_INIT;
        g_value_init(&item, G_TYPE_STRING);
        g_value_set_string(&item, format);
        gst_value_list_append_and_take_value(&yuv, &item);
    }
    GstCaps* result = gst_caps_new_empty();
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* structure = gst_caps_get_structure(caps, i);
        if (direction == GST_PAD_SINK && FormatHolds(structure, IsConverted))
            gst_caps_append_structure(result, WithFormats(structure, &bgrx));
        if (direction == GST_PAD_SRC
            && FormatHolds(structure, [](const char* f) { return std::strcmp(f, "BGRx") == 0; }))
            gst_caps_append_structure(result, WithFormats(structure, &yuv));
        gst_caps_append_structure(result, gst_structure_copy(structure));
    }
    g_value_unset(&bgrx);
    g_value_unset(&yuv);
    if (filter) {
        GstCaps* filtered = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(result);
        result = filtered;
    }
    return result;
}

// Full range (0-255) picks the F709, V2020 or JPEG constants, and limited range picks H709, 2020
// or I601. An unknown matrix is treated as BT.601. Any other matrix gives null, and SetInfo then
// refuses the caps.
const libyuv::YuvConstants* MatrixOf(const GstVideoColorimetry& colorimetry) {
    const bool full = colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
    switch (colorimetry.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709:
        return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case GST_VIDEO_COLOR_MATRIX_BT2020:
        return full ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    case GST_VIDEO_COLOR_MATRIX_BT601:
    case GST_VIDEO_COLOR_MATRIX_UNKNOWN:
        return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
    default:
        return nullptr;
    }
}

gboolean SetInfo(GstVideoFilter* filter, GstCaps*, GstVideoInfo* in, GstCaps*, GstVideoInfo* out) {
    auto* self = reinterpret_cast<YuvToBgrx*>(filter);
    // The same format on both sides means the unchanged copy was negotiated, so there is nothing
    // to convert.
    if (GST_VIDEO_INFO_FORMAT(in) == GST_VIDEO_INFO_FORMAT(out)) {
        gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(filter), TRUE);
        return TRUE;
    }
    self->matrix = MatrixOf(in->colorimetry);
    // Refused unless the output is BGRx, the input is a convertible format with a known matrix,
    // and the size is unchanged. TransformFrame writes the output at the input's width and height.
    if (GST_VIDEO_INFO_FORMAT(out) != GST_VIDEO_FORMAT_BGRx || !IsConverted(GST_VIDEO_INFO_NAME(in))
        || !self->matrix || GST_VIDEO_INFO_WIDTH(in) != GST_VIDEO_INFO_WIDTH(out)
        || GST_VIDEO_INFO_HEIGHT(in) != GST_VIDEO_INFO_HEIGHT(out))
        return FALSE;
    // Set back explicitly because an earlier negotiation on this element may have turned
    // passthrough on.
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(filter), FALSE);
    return TRUE;
}

const uint8_t* Plane(GstVideoFrame* frame, int plane) {
    return static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame, plane));
}
int Stride(GstVideoFrame* frame, int plane) {
    return GST_VIDEO_FRAME_PLANE_STRIDE(frame, plane);
}

using PackedRow = void (*)(const uint8_t*, uint8_t*, const libyuv::YuvConstants*, int);

// libyuv's whole-picture calls for packed 4:2:2 know only BT.601; its rows take any matrix. The
// fastest rows this processor runs, for any width.
PackedRow PackedRowFor(bool uyvy) {
#if defined(HAS_YUY2TOARGBROW_AVX2) && defined(HAS_UYVYTOARGBROW_AVX2)
    if (libyuv::TestCpuFlag(libyuv::kCpuHasAVX2))
        return uyvy ? libyuv::UYVYToARGBRow_Any_AVX2 : libyuv::YUY2ToARGBRow_Any_AVX2;
#endif
#if defined(HAS_YUY2TOARGBROW_SSSE3) && defined(HAS_UYVYTOARGBROW_SSSE3)
    if (libyuv::TestCpuFlag(libyuv::kCpuHasSSSE3))
        return uyvy ? libyuv::UYVYToARGBRow_Any_SSSE3 : libyuv::YUY2ToARGBRow_Any_SSSE3;
#endif
    return uyvy ? libyuv::UYVYToARGBRow_C : libyuv::YUY2ToARGBRow_C;
}

// Converts row by row, addressing each row by its own stride so that any padding at the end of a
// row is skipped. It cannot fail and returns 0 to match libyuv's whole-picture calls.
int FromPacked(YuvToBgrx* self, GstVideoFrame* in, uint8_t* bgrx, int bgrxStride, int width,
    int height, bool uyvy) {
    const PackedRow row = PackedRowFor(uyvy);
    const uint8_t* packed = Plane(in, 0);
    const int packedStride = Stride(in, 0);
    for (int y = 0; y < height; ++y)
        row(packed + static_cast<ptrdiff_t>(y) * packedStride,
            bgrx + static_cast<ptrdiff_t>(y) * bgrxStride, self->matrix, width);
    return 0;
}

// Dispatches on the input format. libyuv's ARGB is B, G, R, A in memory, which is the BGRx layout.
// A format without a case leaves result at -1, and that, like any nonzero libyuv return, fails the
// frame with GST_FLOW_ERROR.
GstFlowReturn TransformFrame(GstVideoFilter* filter, GstVideoFrame* in, GstVideoFrame* out) {
    auto* self = reinterpret_cast<YuvToBgrx*>(filter);
    auto* bgrx = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(out, 0));
    const int bgrxStride = Stride(out, 0);
    const int width = GST_VIDEO_FRAME_WIDTH(in);
    const int height = GST_VIDEO_FRAME_HEIGHT(in);
    int result = -1;
    switch (GST_VIDEO_FRAME_FORMAT(in)) {
    case GST_VIDEO_FORMAT_YUY2:
        result = FromPacked(self, in, bgrx, bgrxStride, width, height, false);
        break;
    case GST_VIDEO_FORMAT_UYVY:
        result = FromPacked(self, in, bgrx, bgrxStride, width, height, true);
        break;
    case GST_VIDEO_FORMAT_I420:
        result = libyuv::I420ToARGBMatrix(Plane(in, 0), Stride(in, 0), Plane(in, 1), Stride(in, 1),
            Plane(in, 2), Stride(in, 2), bgrx, bgrxStride, self->matrix, width, height);
        break;
    case GST_VIDEO_FORMAT_Y42B:
        result = libyuv::I422ToARGBMatrix(Plane(in, 0), Stride(in, 0), Plane(in, 1), Stride(in, 1),
            Plane(in, 2), Stride(in, 2), bgrx, bgrxStride, self->matrix, width, height);
        break;
    case GST_VIDEO_FORMAT_NV12:
        result = libyuv::NV12ToARGBMatrix(Plane(in, 0), Stride(in, 0), Plane(in, 1), Stride(in, 1),
            bgrx, bgrxStride, self->matrix, width, height);
        break;
    default:
        break;
    }
    return result == 0 ? GST_FLOW_OK : GST_FLOW_ERROR;
}

// Both pad templates accept any raw video; TransformCaps and SetInfo do the actual narrowing.
void yuv_to_bgrx_class_init(YuvToBgrxClass* klass) {
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "YUV to BGRx", "Filter/Converter/Video",
        "Converts camera YUV frames to BGRx with libyuv", "Camlark");
    gst_element_class_add_pad_template(element,
        gst_pad_template_new(
            "sink", GST_PAD_SINK, GST_PAD_ALWAYS, gst_caps_from_string("video/x-raw")));
    gst_element_class_add_pad_template(element,
        gst_pad_template_new(
            "src", GST_PAD_SRC, GST_PAD_ALWAYS, gst_caps_from_string("video/x-raw")));
    GST_BASE_TRANSFORM_CLASS(klass)->transform_caps = TransformCaps;
    GST_VIDEO_FILTER_CLASS(klass)->set_info = SetInfo;
    GST_VIDEO_FILTER_CLASS(klass)->transform_frame = TransformFrame;
}

void yuv_to_bgrx_init(YuvToBgrx* self) {
    self->matrix = nullptr;
}

} // namespace

// The function-local static runs the registration once, even when called from several threads, and
// every later call returns that first result.
bool RegisterYuvToBgrx() {
    static const bool registered
        = gst_element_register(nullptr, kYuvToBgrxElement, GST_RANK_NONE, yuv_to_bgrx_get_type());
    return registered;
}

} // namespace platform::media::gst
