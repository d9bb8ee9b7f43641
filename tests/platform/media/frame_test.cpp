// Frames through the running preview graph: the grabber's copy is the camera's picture as the rows
// of a bitmap file, the right colours and the right way up.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "media_test_support.h"

namespace {

using namespace camlark::test;

struct SolidCase {
    const char* format;
    const char* pattern;
    uint8_t blue, green, red;
    int width; // JPEG blocks are 16 pixels wide: a partial block at the edge smears the colour
};

class SolidFrameTest : public ::testing::TestWithParam<SolidCase> {
protected:
    ~SolidFrameTest() override { platform::testing::ResetCameras(); }
};

// Conversion from the camera's YUV or JPEG rounds a little; anything beyond this is a wrong colour.
bool Near(uint8_t value, uint8_t expected) {
    return std::abs(int(value) - int(expected)) <= 12;
}

TEST_P(SolidFrameTest, EveryPixelHasTheCameraColour) {
    const SolidCase& solid = GetParam();
    platform::testing::SetVirtualCameras(
        { Camera("Solid", solid.width, 120, solid.pattern, solid.format) });
    const int stride = (solid.width * 3 + 3) / 4 * 4;
    PreviewGraph preview;
    ASSERT_EQ(preview.rendered, S_OK);
    ASSERT_TRUE(SUCCEEDED(preview.Run()));
    std::vector<uint8_t> frame = preview.WaitForFrame();
    ASSERT_EQ(frame.size(), static_cast<size_t>(stride * 120));
    size_t wrong = 0;
    for (int row = 0; row < 120; ++row) {
        const uint8_t* pixel = frame.data() + row * stride;
        for (int column = 0; column < solid.width; ++column, pixel += 3) {
            if (!Near(pixel[0], solid.blue) || !Near(pixel[1], solid.green)
                || !Near(pixel[2], solid.red)) {
                if (wrong++ == 0)
                    ADD_FAILURE() << "row " << row << " column " << column << ": " << int(pixel[0])
                                  << "," << int(pixel[1]) << "," << int(pixel[2]);
            }
        }
        for (int padding = solid.width * 3; padding < stride; ++padding)
            EXPECT_EQ(frame[row * stride + padding], 0);
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(preview.control->Stop(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Colours, SolidFrameTest,
    ::testing::Values(SolidCase { "YUY2", "red", 0, 0, 255, 162 },
        SolidCase { "RGB24", "blue", 255, 0, 0, 162 },
        SolidCase { "MJPEG", "green", 0, 255, 0, 160 },
        SolidCase { "RGB24", "white", 255, 255, 255, 161 }),
    [](const ::testing::TestParamInfo<SolidCase>& info) {
        return std::string(info.param.format) + "_" + info.param.pattern;
    });

TEST(Frames, ABitmapOfTheFrameIsTheRightWayUp) {
    platform::testing::SetVirtualCameras({ Camera("Bars", 320, 240, "smpte") });
    PreviewGraph preview;
    ASSERT_EQ(preview.rendered, S_OK);
    ASSERT_TRUE(SUCCEEDED(preview.Run()));
    std::vector<uint8_t> frame = preview.WaitForFrame();
    ASSERT_FALSE(frame.empty());
    std::vector<uint8_t> file = AsBitmapFile(preview.grabber.get(), frame);
    QImage image = QImage::fromData(file.data(), static_cast<int>(file.size()), "BMP");
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(320, 240));
    // The colour bars fill the top of the picture: grey, yellow, cyan, green, magenta, red, blue.
    QColor grey = image.pixelColor(320 / 14, 10);
    QColor yellow = image.pixelColor(3 * 320 / 14, 10);
    QColor blue = image.pixelColor(13 * 320 / 14, 10);
    EXPECT_GT(grey.red(), 150);
    EXPECT_NEAR(grey.red(), grey.blue(), 10);
    EXPECT_GT(yellow.red(), 150);
    EXPECT_GT(yellow.green(), 150);
    EXPECT_LT(yellow.blue(), 40);
    EXPECT_GT(blue.blue(), 150);
    EXPECT_LT(blue.red(), 40);
    // In the grabber's rows the top of the picture is the last row.
    const uint8_t* lastRow = frame.data() + 239 * 960;
    const uint8_t* yellowPixel = lastRow + (3 * 320 / 14) * 3;
    EXPECT_LT(yellowPixel[0], 40);
    EXPECT_GT(yellowPixel[2], 150);
    EXPECT_EQ(preview.control->Stop(), S_OK);
    platform::testing::ResetCameras();
}

TEST(Frames, TheBufferSizeRules) {
    platform::testing::SetVirtualCameras({ Camera("Front Camera", 160, 120) });
    PreviewGraph preview;
    ASSERT_EQ(preview.rendered, S_OK);
    LONG size = 0;
    EXPECT_EQ(
        preview.grabber->GetCurrentBuffer(&size, nullptr), VFW_E_WRONG_STATE); // nothing came yet
    ASSERT_TRUE(SUCCEEDED(preview.Run()));
    ASSERT_FALSE(preview.WaitForFrame().empty());
    EXPECT_EQ(preview.grabber->GetCurrentBuffer(nullptr, nullptr), E_POINTER);
    size = 0;
    ASSERT_EQ(preview.grabber->GetCurrentBuffer(&size, nullptr), S_OK);
    EXPECT_EQ(size, 480 * 120);
    std::vector<LONG> small(1000);
    size = 4000;
    EXPECT_EQ(preview.grabber->GetCurrentBuffer(&size, small.data()), E_INVALIDARG);
    // Without buffering the grabber keeps nothing.
    ASSERT_EQ(preview.grabber->SetBufferSamples(FALSE), S_OK);
    EXPECT_EQ(preview.grabber->GetCurrentBuffer(&size, nullptr), VFW_E_WRONG_STATE);
    EXPECT_EQ(preview.control->Stop(), S_OK);
    platform::testing::ResetCameras();
}

} // namespace
