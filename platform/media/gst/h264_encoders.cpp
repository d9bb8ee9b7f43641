#include "platform/media/gst/h264_encoders.h"

#include <array>
#include <cmath>

namespace platform::media::gst {
namespace {

// A constant quality between 28 (small) and 18 (good as the camera's picture); each encoder
// takes it on its own scale.
int QuantizerOf(double quality) {
    return static_cast<int>(std::lround(33 - 20 * quality));
}

void ConfigureVaapi(GstElement* encoder, double quality) {
    // 1: constant quality.
    gst_util_set_object_arg(G_OBJECT(encoder), "rate-control", "cqp");
    g_object_set(encoder, "init-qp", QuantizerOf(quality), "keyframe-period", 60, nullptr);
}

void ConfigureV4l2(GstElement*, double) { }

// One second between key frames, no frames held back (the take stays whole up to the last
// second), and the speed that keeps up with 1080p at 30 frames a second on two cores.
void ConfigureX264(GstElement* encoder, double quality) {
    gst_util_set_object_arg(G_OBJECT(encoder), "speed-preset", "superfast");
    gst_util_set_object_arg(G_OBJECT(encoder), "tune", "zerolatency");
    gst_util_set_object_arg(G_OBJECT(encoder), "pass", "qual");
    g_object_set(encoder, "quantizer", static_cast<guint>(QuantizerOf(quality)), "key-int-max", 30u,
        nullptr);
}

constexpr std::array kEncoders {
    H264Encoder { "vaapih264enc", ConfigureVaapi },
    H264Encoder { "v4l2h264enc", ConfigureV4l2 },
    H264Encoder { "x264enc", ConfigureX264 },
};

// Whether the element exists, takes raw I420 video and opens its device.
bool Works(const H264Encoder& candidate) {
    ElementHandle encoder = MakeElement(candidate.element);
    if (!encoder)
        return false;
    PadHandle input = PadHandle::Adopt(gst_element_get_static_pad(encoder.get(), "sink"));
    if (!input)
        return false;
    CapsHandle raw = CapsHandle::Adopt(gst_caps_from_string("video/x-raw,format=I420"));
    CapsHandle taken = CapsHandle::Adopt(gst_pad_query_caps(input.get(), nullptr));
    const bool takes = gst_caps_can_intersect(raw.get(), taken.get());
    const bool opens = takes
        && gst_element_set_state(encoder.get(), GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    gst_element_set_state(encoder.get(), GST_STATE_NULL);
    return opens;
}

} // namespace

const H264Encoder* WorkingH264Encoder() {
    static const H264Encoder* const working = []() -> const H264Encoder* {
        for (const H264Encoder& candidate : kEncoders) {
            if (Works(candidate))
                return &candidate;
        }
        return nullptr;
    }();
    return working;
}

} // namespace platform::media::gst
