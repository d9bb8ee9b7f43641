// The preview graph as the application builds it: the connected type and the video size are known
// as soon as RenderStream has linked it, before the graph runs.
#include <gtest/gtest.h>

#include <cstring>

#include "media_test_support.h"

namespace {

using namespace camlark::test;

// Each test is run once for each camera format listed below.
class PreviewGraphTest : public ::testing::TestWithParam<const char*> {
protected:
    // The virtual cameras are reset in the destructor, so this also happens when an ASSERT ends a
    // test early.
    ~PreviewGraphTest() override { platform::testing::ResetCameras(); }
};

TEST_P(PreviewGraphTest, KnowsTheConnectedTypeAndSizeBeforeRun) {
    // The width 322 is used because it does not fill whole 4-byte rows: 322 × 3 = 966 bytes,
    // padded to 968.
    platform::testing::VirtualCamera camera = Camera("Front Camera", 322, 240, "smpte", GetParam());
    camera.fps = 25;
    platform::testing::SetVirtualCameras({ camera });
    PreviewGraph preview;
    ASSERT_EQ(preview.built, S_OK);
    ASSERT_EQ(preview.rendered, S_OK);

    AM_MEDIA_TYPE type {};
    ASSERT_EQ(preview.grabber->GetConnectedMediaType(&type), S_OK);
    EXPECT_TRUE(type.majortype == MEDIATYPE_Video);
    EXPECT_TRUE(type.subtype == MEDIASUBTYPE_RGB24);
    EXPECT_TRUE(type.formattype == FORMAT_VideoInfo);
    // Every format is expected to connect as RGB24, which has fixed-size samples of one padded
    // frame: 968 × 240 = 232320 bytes.
    EXPECT_EQ(type.bFixedSizeSamples, TRUE);
    const size_t stride = 968; // 322 pixels of 3 bytes, padded to 4
    EXPECT_EQ(type.lSampleSize, stride * 240);
    // 88 bytes is the whole VIDEOINFOHEADER: a 48-byte prefix and the 40-byte bitmap information
    // header.
    ASSERT_EQ(type.cbFormat, 88u);
    ASSERT_NE(type.pbFormat, nullptr);
    VIDEOINFOHEADER info;
    std::memcpy(&info, type.pbFormat, sizeof(info));
    EXPECT_EQ(info.bmiHeader.biSize, 40u);
    EXPECT_EQ(info.bmiHeader.biWidth, 322);
    EXPECT_EQ(info.bmiHeader.biHeight, 240);
    EXPECT_EQ(info.bmiHeader.biBitCount, 24);
    EXPECT_EQ(info.bmiHeader.biSizeImage, stride * 240);
    // The frame time is counted in 100 ns units: at 25 fps, 10,000,000 / 25 = 400000.
    EXPECT_EQ(info.AvgTimePerFrame, 400000);
    FreeMediaType(type);

    Ref<IVideoWindow> window;
    ASSERT_EQ(preview.graph->QueryInterface(IID_IVideoWindow, window.receiveVoid()), S_OK);
    LONG width = 0;
    LONG height = 0;
    // The window knows the video size from the connection alone, before the graph runs.
    EXPECT_EQ(window->get_Width(&width), S_OK);
    EXPECT_EQ(window->get_Height(&height), S_OK);
    EXPECT_EQ(width, 322);
    EXPECT_EQ(height, 240);
}

INSTANTIATE_TEST_SUITE_P(Formats, PreviewGraphTest, ::testing::Values("YUY2", "MJPEG", "RGB24"));

// The graph only answers for IVideoWindow once a renderer has been added to it. Before the
// renderer is connected, size queries give VFW_E_NOT_CONNECTED.
TEST(PreviewGraph, TheVideoWindowComesWithTheRenderer) {
    Ref<IGraphBuilder> graph;
    ASSERT_EQ(Create(CLSID_FilterGraph, graph), S_OK);
    Ref<IVideoWindow> window;
    EXPECT_EQ(graph->QueryInterface(IID_IVideoWindow, window.receiveVoid()), E_NOINTERFACE);
    EXPECT_FALSE(window);
    Ref<IBaseFilter> renderer;
    ASSERT_EQ(Create(CLSID_VideoRenderer, renderer), S_OK);
    ASSERT_EQ(graph->AddFilter(renderer.get(), u"Video Renderer"), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IVideoWindow, window.receiveVoid()), S_OK);
    LONG width = 0;
    EXPECT_EQ(window->get_Width(&width), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(window->put_Owner(OAHWND(0x1234)), E_INVALIDARG); // not a window of this process
}

// A camera with `rgbPath` false still builds the graph, so `built` is S_OK. Only RenderStream
// fails, and the grabber and window stay unconnected.
TEST(PreviewGraph, ACameraWithoutRgbDoesNotConnect) {
    platform::testing::VirtualCamera camera = Camera("Raw Sensor");
    camera.rgbPath = false;
    platform::testing::SetVirtualCameras({ camera });
    PreviewGraph preview;
    ASSERT_EQ(preview.built, S_OK);
    EXPECT_EQ(preview.rendered, VFW_E_CANNOT_CONNECT);
    AM_MEDIA_TYPE type {};
    EXPECT_EQ(preview.grabber->GetConnectedMediaType(&type), VFW_E_NOT_CONNECTED);
    Ref<IVideoWindow> window;
    ASSERT_EQ(preview.graph->QueryInterface(IID_IVideoWindow, window.receiveVoid()), S_OK);
    LONG height = 0;
    EXPECT_EQ(window->get_Height(&height), VFW_E_NOT_CONNECTED);
    // Nothing was linked: the graph runs at once (no sink waits for a frame) and gets none.
    EXPECT_EQ(preview.control->Run(), S_OK);
    OAFilterState state = State_Stopped;
    // A zero timeout still returns S_OK here, meaning the state change has already finished.
    EXPECT_EQ(preview.control->GetState(0, &state), S_OK);
    Pump(200);
    LONG size = 0;
    // No sample ever reached the grabber, so it reports VFW_E_WRONG_STATE, just as it does before
    // a first frame.
    EXPECT_EQ(preview.grabber->GetCurrentBuffer(&size, nullptr), VFW_E_WRONG_STATE);
    EXPECT_EQ(preview.control->Stop(), S_OK);
    platform::testing::ResetCameras();
}

// RenderStream refuses filters that cannot be linked. It fails for a grabber whose input is
// already connected, and it fails for a renderer that was never added to the graph.
TEST(PreviewGraph, RenderStreamChecksItsFilters) {
    platform::testing::SetVirtualCameras({ Camera("Front Camera") });
    PreviewGraph preview;
    ASSERT_EQ(preview.built, S_OK);
    // The grabber's input is taken already.
    EXPECT_EQ(preview.builder->RenderStream(&PIN_CATEGORY_PREVIEW, nullptr, preview.device.get(),
                  preview.grabberFilter.get(), preview.renderer.get()),
        VFW_E_CANNOT_CONNECT);
    Ref<IBaseFilter> outside;
    ASSERT_EQ(Create(CLSID_VideoRenderer, outside), S_OK);
    EXPECT_EQ(preview.builder->RenderStream(
                  &PIN_CATEGORY_PREVIEW, nullptr, preview.device.get(), nullptr, outside.get()),
        E_INVALIDARG);
    platform::testing::ResetCameras();
}

} // namespace
