// The device filter's stream configuration: the modes of a camera as media types with their
// limits, the mode delivered, and choosing one, which only a stopped graph may do.
#include <gtest/gtest.h>

#include "media_test_support.h"
#include "platform/media/camera_modes.h"
#include "platform/media/stream_config.h"

namespace {

using namespace camlark::test;

// Each test starts with one virtual camera of two modes and no remembered mode choice, and clears
// both afterwards, so a mode chosen in one test does not reach the next test's graph.
class StreamConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::media::ForgetChosenModes();
        platform::testing::VirtualCamera camera = Camera("Modes");
        // Two modes in this order: index 0 is YUYV 320x240 at 30 fps, listed as YUY2, and index 1
        // is MJPG 640x360 at 15 fps.
        camera.modes = "YUYV:320x240@30,MJPG:640x360@15";
        platform::testing::SetVirtualCameras({ camera });
    }
    ~StreamConfigTest() override {
        platform::testing::ResetCameras();
        platform::media::ForgetChosenModes();
    }
};

// Reads the format block as a VIDEOINFOHEADER; this relies on pbFormat holding one.
const VIDEOINFOHEADER& InfoOf(const AM_MEDIA_TYPE* type) {
    return *reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
}

TEST_F(StreamConfigTest, ListsTheModesWithTheirLimitsAndTheModeDelivered) {
    PreviewGraph preview;
    ASSERT_EQ(preview.built, S_OK);
    Ref<IAMStreamConfig> config;
    ASSERT_EQ(preview.device->QueryInterface(IID_IAMStreamConfig, config.receiveVoid()), S_OK);
    int count = 0;
    int size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(size, int(sizeof(VIDEO_STREAM_CONFIG_CAPS)));
    const struct {
        GUID subtype;
        LONG width;
        LONG height;
        REFERENCE_TIME interval;
    } expected[]
        = { { MEDIASUBTYPE_YUY2, 320, 240, 333333 }, { MEDIASUBTYPE_MJPG, 640, 360, 666666 } };
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        AM_MEDIA_TYPE* type = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps {};
        ASSERT_EQ(config->GetStreamCaps(index, &type, reinterpret_cast<BYTE*>(&caps)), S_OK);
        EXPECT_EQ(type->majortype, MEDIATYPE_Video);
        EXPECT_EQ(type->subtype, expected[index].subtype);
        EXPECT_EQ(InfoOf(type).bmiHeader.biWidth, expected[index].width);
        EXPECT_EQ(InfoOf(type).bmiHeader.biHeight, expected[index].height);
        EXPECT_EQ(InfoOf(type).AvgTimePerFrame, expected[index].interval);
        // Each mode has a single frame rate, so the minimum and maximum intervals are equal.
        EXPECT_EQ(caps.MinFrameInterval, expected[index].interval);
        EXPECT_EQ(caps.MaxFrameInterval, expected[index].interval);
        EXPECT_EQ(caps.MaxOutputSize.cx, expected[index].width);
        DeleteMediaType(type);
    }
    AM_MEDIA_TYPE* type = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps {};
    // Index 2 is past the two modes, so the call fails and leaves `type` null.
    EXPECT_EQ(config->GetStreamCaps(2, &type, reinterpret_cast<BYTE*>(&caps)), E_INVALIDARG);
    EXPECT_EQ(type, nullptr);
    // With no mode chosen, the first mode (320 wide) is the one delivered.
    ASSERT_EQ(config->GetFormat(&type), S_OK);
    EXPECT_EQ(InfoOf(type).bmiHeader.biWidth, 320);
    DeleteMediaType(type);
}

TEST_F(StreamConfigTest, AModeIsChosenOnlyWhileStoppedAndTheNextGraphDeliversIt) {
    AM_MEDIA_TYPE* chosen = nullptr;
    {
        PreviewGraph preview;
        ASSERT_EQ(preview.built, S_OK);
        Ref<IAMStreamConfig> config;
        ASSERT_EQ(preview.device->QueryInterface(IID_IAMStreamConfig, config.receiveVoid()), S_OK);
        VIDEO_STREAM_CONFIG_CAPS caps {};
        // `chosen` is mode 1, MJPG 640x360; it outlives this graph and is freed after the block.
        ASSERT_EQ(config->GetStreamCaps(1, &chosen, reinterpret_cast<BYTE*>(&caps)), S_OK);
        ASSERT_EQ(preview.Run(), S_OK);
        EXPECT_EQ(config->SetFormat(chosen), VFW_E_NOT_STOPPED);
        ASSERT_EQ(preview.control->Stop(), S_OK);
        EXPECT_EQ(config->SetFormat(nullptr), E_POINTER);
        AM_MEDIA_TYPE other = platform::media::MediaTypeOfMode({ "MJPEG", 640, 360, 30, 1 });
        // Same subtype and size as mode 1, but at 30 fps, which no listed mode offers.
        EXPECT_EQ(config->SetFormat(&other), VFW_E_INVALIDMEDIATYPE) << "not at 30 fps";
        FreeMediaType(other);
        EXPECT_EQ(config->SetFormat(chosen), S_OK);
        AM_MEDIA_TYPE* delivered = nullptr;
        ASSERT_EQ(config->GetFormat(&delivered), S_OK);
        // SetFormat succeeds, but this graph keeps delivering 320 wide.
        EXPECT_EQ(InfoOf(delivered).bmiHeader.biWidth, 320) << "the connected filter goes on";
        DeleteMediaType(delivered);
    }
    DeleteMediaType(chosen);
    PreviewGraph next;
    ASSERT_EQ(next.built, S_OK);
    AM_MEDIA_TYPE connected {};
    ASSERT_EQ(next.grabber->GetConnectedMediaType(&connected), S_OK);
    // A graph built after the choice connects at 640, the chosen mode's width.
    EXPECT_EQ(reinterpret_cast<const VIDEOINFOHEADER*>(connected.pbFormat)->bmiHeader.biWidth, 640);
    FreeMediaType(connected);
    ASSERT_EQ(next.Run(), S_OK);
    EXPECT_FALSE(next.WaitForFrame().empty());
}

} // namespace
