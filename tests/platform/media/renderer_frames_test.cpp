// The frames on their way through the renderer to its sink: while the picture is not mirrored
// they pass untouched, the very buffers the renderer was given and no copy of them; mirrored,
// each row comes out reversed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/gst/gst_runtime.h"
#include "platform/media/gst/video_renderer.h"

#include <gst/gst.h>

namespace {

using platform::media::gst::VideoRenderer;

// Width of the test picture in pixels; with BGRx at 4 bytes a pixel, one row is 64 × 4 = 256
// bytes, the amount Record copies.
constexpr int kWidth = 64;

// What a probe saw of one buffer: its address, compared between the two probes to tell a buffer
// passed on from a new one, and its first row as one uint32_t per BGRx pixel.
struct SeenFrame {
    GstBuffer* buffer; // only compared, never used
    std::vector<uint32_t> firstRow;
};

// The lock is there because the probes run on the pipeline's streaming threads; the test reads
// frames only after RunThrough has set the pipeline to NULL.
struct Seen {
    std::mutex lock;
    std::vector<SeenFrame> frames;
};

// Pad probe callback: maps the buffer read-only and copies its first row; if mapping fails the row
// stays all zeros from the vector's construction. Returning GST_PAD_PROBE_OK lets the buffer go on
// unchanged.
GstPadProbeReturn Record(GstPad*, GstPadProbeInfo* info, gpointer seen) {
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    SeenFrame frame { buffer, std::vector<uint32_t>(kWidth) };
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // Relies on each buffer's first row holding at least kWidth * 4 bytes, which the BGRx caps
        // of width kWidth give.
        std::memcpy(frame.firstRow.data(), map.data, kWidth * 4);
        gst_buffer_unmap(buffer, &map);
    }
    auto* record = static_cast<Seen*>(seen);
    std::lock_guard guard(record->lock);
    record->frames.push_back(std::move(frame));
    return GST_PAD_PROBE_OK;
}

// Returns the "sink" pad of the first sink element the bin yields, holding a reference the caller
// must unref, or nullptr when the iterator gives no element.
GstPad* SinkInputOf(GstElement* bin) {
    GstIterator* sinks = gst_bin_iterate_sinks(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    GstPad* pad = nullptr;
    if (gst_iterator_next(sinks, &item) == GST_ITERATOR_OK) {
        pad = gst_element_get_static_pad(GST_ELEMENT(g_value_get_object(&item)), "sink");
        // Drops the iterator's hold on the element; the pad keeps its own reference from
        // gst_element_get_static_pad.
        g_value_unset(&item);
    }
    gst_iterator_free(sinks);
    return pad;
}

struct Passage {
    Seen given; // at the renderer's input
    Seen shown; // at its sink's input
};

// Five frames of a picture whose columns all differ, through a renderer mirrored or not.
void RunThrough(bool mirror, Passage& passage) {
    VideoRenderer* renderer = VideoRenderer::Create();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->put_Mirror(mirror ? OATRUE : OAFALSE), S_OK);
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("videotestsrc", nullptr);
    GstElement* size = gst_element_factory_make("capsfilter", nullptr);
    ASSERT_TRUE(source && size);
    // Five buffers, then EOS; the bus wait below ends on that EOS, and the test expects exactly
    // five frames at each probe.
    g_object_set(source, "num-buffers", 5, nullptr);
    gst_util_set_object_arg(G_OBJECT(source), "pattern", "colors");
    const std::string format
        = "video/x-raw,format=BGRx,width=" + std::to_string(kWidth) + ",height=8";
    GstCaps* caps = gst_caps_from_string(format.c_str());
    g_object_set(size, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(pipeline), source, size, renderer->Element(), nullptr);
    ASSERT_TRUE(gst_element_link_many(source, size, renderer->Element(), nullptr));
    GstPad* input = gst_element_get_static_pad(renderer->Element(), "sink");
    GstPad* shown = SinkInputOf(renderer->Element());
    ASSERT_NE(shown, nullptr);
    // Both probes go on before PLAYING, so every buffer is recorded at both points, in the same
    // order.
    gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_BUFFER, Record, &passage.given, nullptr);
    gst_pad_add_probe(shown, GST_PAD_PROBE_TYPE_BUFFER, Record, &passage.shown, nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits at most 10 seconds for EOS or an error; on timeout `end` is null and the expectation
    // fails.
    GstMessage* end = gst_bus_timed_pop_filtered(
        bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    EXPECT_TRUE(end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS);
    if (end)
        gst_message_unref(end);
    gst_object_unref(bus);
    // Going to NULL stops the streaming threads, so no probe writes into `passage` after this
    // function returns.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(input);
    gst_object_unref(shown);
    gst_object_unref(pipeline);
    renderer->Release();
}

TEST(RendererFramesTest, PassUntouchedUnlessMirrored) {
    ASSERT_TRUE(platform::media::gst::EnsureGstreamer());
    for (bool mirror : { false, true }) {
        SCOPED_TRACE(mirror ? "mirrored" : "not mirrored");
        Passage passage;
        RunThrough(mirror, passage);
        ASSERT_EQ(passage.given.frames.size(), 5u);
        ASSERT_EQ(passage.shown.frames.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            const SeenFrame& given = passage.given.frames[i];
            const SeenFrame& shown = passage.shown.frames[i];
            // Mirrored, the expected row is the given row reversed: shown pixel 0 must equal given
            // pixel 63.
            std::vector<uint32_t> expected = given.firstRow;
            if (mirror)
                expected.assign(given.firstRow.rbegin(), given.firstRow.rend());
            EXPECT_EQ(shown.firstRow, expected) << "frame " << i;
            // Unmirrored, the sink must get the very buffer the renderer got; mirrored, a
            // different buffer.
            EXPECT_EQ(shown.buffer == given.buffer, !mirror) << "frame " << i;
        }
    }
}

} // namespace
