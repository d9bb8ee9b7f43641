/*
 * Sets an audiotestsrc to silence and writes clicks into its buffers from a probe on its src pad.
 * A heap-allocated TickShape carries the rate, channel count and frequency, and it is freed when
 * the probe is removed.
 */
#include "platform/media/gst/tick_wave.h"

#include <cmath>
#include <cstdint>

namespace platform::media::gst {
namespace {

// A click lasts ten periods: at 48000 Hz with a 1000 Hz click, that is 10 * 48000 / 1000 = 480
// frames.
constexpr int kPeriodsPerTick = 10;
constexpr double kAmplitude = 0.8 * 32767;

struct TickShape {
    int rate;
    int channels;
    double freq;
};

// Runs on the source's streaming thread: the samples from each whole second on get a click.
GstPadProbeReturn Tick(GstPad*, GstPadProbeInfo* info, gpointer data) {
    const auto* shape = static_cast<const TickShape*>(data);
    GstBuffer* samples = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!samples || GST_BUFFER_OFFSET(samples) == GST_BUFFER_OFFSET_NONE)
        return GST_PAD_PROBE_OK;
    const uint64_t first = GST_BUFFER_OFFSET(samples);
    // Buffer offsets count frames from the start of the stream, and each frame holds one 2-byte
    // sample per channel.
    const uint64_t frames = gst_buffer_get_size(samples) / (2 * uint64_t(shape->channels));
    const auto rate = uint64_t(shape->rate);
    const auto length = uint64_t(kPeriodsPerTick * shape->rate / shape->freq);
    // The click that began last before the end of this buffer.
    const uint64_t start = (first + frames - 1) / rate * rate;
    if (start + length <= first)
        return GST_PAD_PROBE_OK;
    // make_writable may return a copy, which replaces the probe's data so the written buffer is
    // what goes downstream.
    samples = gst_buffer_make_writable(samples);
    GST_PAD_PROBE_INFO_DATA(info) = samples;
    GstMapInfo map;
    if (!gst_buffer_map(samples, &map, GST_MAP_WRITE))
        return GST_PAD_PROBE_OK;
    auto* out = reinterpret_cast<int16_t*>(map.data);
    for (uint64_t i = std::max(first, start); i < std::min(first + frames, start + length); ++i) {
        // Phase is counted from the click's start, so every click begins at zero.
        const double phase = 2 * M_PI * shape->freq * double(i - start) / shape->rate;
        for (int channel = 0; channel < shape->channels; ++channel)
            out[(i - first) * uint64_t(shape->channels) + uint64_t(channel)]
                = int16_t(kAmplitude * std::sin(phase));
    }
    gst_buffer_unmap(samples, &map);
    return GST_PAD_PROBE_OK;
}

} // namespace

void AddTicks(GstElement* source, int rate, int channels, double freq) {
    gst_util_set_object_arg(G_OBJECT(source), "wave", "silence");
    PadHandle output = PadHandle::Adopt(gst_element_get_static_pad(source, "src"));
    gst_pad_add_probe(output.get(), GST_PAD_PROBE_TYPE_BUFFER, Tick,
        new TickShape { rate, channels, freq },
        [](gpointer shape) { delete static_cast<TickShape*>(shape); });
}

} // namespace platform::media::gst
