// The fast YUV converter against GStreamer's own videoconvert: for every format and colour matrix
// it converts, the same picture comes out, within rounding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/media/gst/gst_runtime.h"
#include "platform/media/gst/yuv_to_bgrx.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace {

// The one BGRx frame `converter` makes of a picture of the solid colour `argb` in `format` and
// `colorimetry`. Solid colours, since the two round a chroma edge differently; a height that is
// not a whole number of the converter's bands of rows.
std::vector<uint8_t> Convert(const std::string& converter, const std::string& format,
    const std::string& colorimetry, uint32_t argb) {
    const std::string description
        = "videotestsrc num-buffers=1 pattern=solid-color foreground-color=" + std::to_string(argb)
        + " ! video/x-raw,format=" + format + ",width=66,height=50,colorimetry=" + colorimetry
        + " ! " + converter + " ! video/x-raw,format=BGRx ! appsink name=out sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        ADD_FAILURE() << description << ": " << (error ? error->message : "?");
        g_clear_error(&error);
        return {};
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 5 * GST_SECOND);
    std::vector<uint8_t> pixels;
    if (sample) {
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            pixels.assign(map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return pixels;
}

// libyuv keeps its coefficients to 6 bits: a saturated colour comes out up to about 11 levels
// away from videoconvert's. A wrong matrix or range is several times that.
constexpr int kRounding = 12;

struct ConversionCase {
    const char* format;
    const char* colorimetry;
};

class YuvToBgrxTest : public ::testing::TestWithParam<ConversionCase> { };

TEST_P(YuvToBgrxTest, MakesThePictureVideoconvertMakes) {
    ASSERT_TRUE(platform::media::gst::EnsureGstreamer());
    const ConversionCase& row = GetParam();
    for (uint32_t colour : { 0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu, 0xff000000u,
             0xff8040c0u, 0xff30a060u }) {
        SCOPED_TRACE(colour);
        std::vector<uint8_t> fast
            = Convert(platform::media::gst::kYuvToBgrxElement, row.format, row.colorimetry, colour);
        std::vector<uint8_t> reference
            = Convert("videoconvert", row.format, row.colorimetry, colour);
        ASSERT_FALSE(reference.empty());
        ASSERT_EQ(fast.size(), reference.size());
        int worst = 0;
        for (size_t i = 0; i < fast.size(); ++i) {
            if (i % 4 != 3)
                worst = std::max(worst, std::abs(int(fast[i]) - int(reference[i])));
        }
        EXPECT_LE(worst, kRounding);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, YuvToBgrxTest,
    ::testing::Values(ConversionCase { "YUY2", "bt601" }, ConversionCase { "YUY2", "bt709" },
        ConversionCase { "UYVY", "bt601" }, ConversionCase { "UYVY", "bt709" },
        ConversionCase { "I420", "bt601" }, ConversionCase { "I420", "bt709" },
        ConversionCase { "I420", "1:4:0:0" }, ConversionCase { "Y42B", "bt709" },
        ConversionCase { "NV12", "bt601" }, ConversionCase { "NV12", "bt2020" }),
    [](const auto& info) {
        std::string name = std::string(info.param.format) + "_" + info.param.colorimetry;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

// A format it does not convert passes through for the videoconvert after it.
TEST(YuvToBgrxPassThrough, RgbComesOutAsVideoconvertAloneMakesIt) {
    ASSERT_TRUE(platform::media::gst::EnsureGstreamer());
    std::vector<uint8_t> chained
        = Convert(std::string(platform::media::gst::kYuvToBgrxElement) + " ! videoconvert", "RGB",
            "sRGB", 0xff8040c0u);
    ASSERT_FALSE(chained.empty());
    EXPECT_EQ(chained, Convert("videoconvert", "RGB", "sRGB", 0xff8040c0u));
}

} // namespace
