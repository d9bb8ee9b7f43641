/*
 * Draws black test frames and, from a buffer probe on the source's output pad, whitens each frame
 * that covers the start of a second, in the pad's current format.
 */
#include "platform/media/gst/flash_pattern.h"

#include <cstring>

namespace platform::media::gst {
namespace {

// White in the frame's format: YUY2's luma and neutral chroma, full bytes for RGB.
void PaintWhite(GstPad* pad, GstBuffer* frame) {
    CapsHandle caps = CapsHandle::Adopt(gst_pad_get_current_caps(pad));
    const GstStructure* format = caps ? gst_caps_get_structure(caps.get(), 0) : nullptr;
    const char* name = format ? gst_structure_get_string(format, "format") : nullptr;
    GstMapInfo map;
    if (!gst_buffer_map(frame, &map, GST_MAP_WRITE))
        return;
    if (name && std::strcmp(name, "YUY2") == 0) {
        // YUY2 bytes alternate luma and chroma: even bytes get luma and odd bytes get chroma.
        for (size_t i = 0; i + 1 < map.size; i += 2) {
            map.data[i] = 235;
            map.data[i + 1] = 128;
        }
    } else {
        std::memset(map.data, 0xFF, map.size);
    }
    gst_buffer_unmap(frame, &map);
}

// Runs on the source's streaming thread: the frame a second begins in turns white.
GstPadProbeReturn Flash(GstPad* pad, GstPadProbeInfo* info, gpointer) {
    GstBuffer* frame = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!frame || !GST_BUFFER_PTS_IS_VALID(frame) || !GST_BUFFER_DURATION_IS_VALID(frame))
        return GST_PAD_PROBE_OK;
    // A frame starts a second when its time stamp's remainder within the second is under its
    // duration. At 30 fps (about 33 ms a frame), a frame at 2.010 s turns white and one at 2.043 s
    // does not.
    if (GST_BUFFER_PTS(frame) % GST_SECOND >= GST_BUFFER_DURATION(frame))
        return GST_PAD_PROBE_OK;
    frame = gst_buffer_make_writable(frame);
    // Making the buffer writable may give a copy, which must replace the probed buffer for the
    // white to go downstream.
    GST_PAD_PROBE_INFO_DATA(info) = frame;
    PaintWhite(pad, frame);
    return GST_PAD_PROBE_OK;
}

} // namespace

void AddFlashes(GstElement* source) {
    gst_util_set_object_arg(G_OBJECT(source), "pattern", "black");
    PadHandle output = PadHandle::Adopt(gst_element_get_static_pad(source, "src"));
    gst_pad_add_probe(output.get(), GST_PAD_PROBE_TYPE_BUFFER, Flash, nullptr, nullptr);
}

} // namespace platform::media::gst
