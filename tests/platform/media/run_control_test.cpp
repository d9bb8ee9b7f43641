// Run control of the graph: the result codes of Run, Stop and GetState, and errors on the
// pipeline's bus, which stop the graph on the window thread without a crash.
#include <gtest/gtest.h>

#include "media_test_support.h"
#include "platform/media/gst/device_filter.h"
#include "platform/testing/virtual_cameras.h"

namespace {

using namespace camlark::test;

class RunControlTest : public ::testing::Test {
protected:
    RunControlTest() { platform::testing::SetVirtualCameras({ Camera("Front Camera", 160, 120) }); }
    ~RunControlTest() override { platform::testing::ResetCameras(); }

    OAFilterState State(PreviewGraph& preview, HRESULT expected = S_OK) {
        OAFilterState state = -1;
        EXPECT_EQ(preview.control->GetState(5000, &state), expected);
        return state;
    }
};

TEST_F(RunControlTest, RunStopAndState) {
    PreviewGraph preview;
    ASSERT_EQ(preview.rendered, S_OK);
    EXPECT_EQ(State(preview), State_Stopped);
    HRESULT first = preview.control->Run();
    EXPECT_TRUE(first == S_OK || first == S_FALSE) << first;
    EXPECT_EQ(State(preview), State_Running);
    EXPECT_EQ(preview.control->Run(), S_OK); // running already
    EXPECT_FALSE(preview.WaitForFrame().empty());
    EXPECT_EQ(preview.control->Stop(), S_OK);
    EXPECT_EQ(State(preview), State_Stopped);
    EXPECT_EQ(preview.control->Stop(), S_OK); // stopped already
    OAFilterState ignored;
    EXPECT_EQ(preview.control->GetState(0, nullptr), E_POINTER);
    EXPECT_EQ(preview.control->GetState(0, &ignored), S_OK);
    // Stopped and run again, the graph delivers frames again.
    ASSERT_TRUE(SUCCEEDED(preview.Run()));
    EXPECT_FALSE(preview.WaitForFrame().empty());
}

TEST_F(RunControlTest, AnErrorOnTheBusStopsTheGraph) {
    PreviewGraph preview;
    ASSERT_TRUE(SUCCEEDED(preview.Run()));
    ASSERT_FALSE(preview.WaitForFrame().empty());
    auto* device = dynamic_cast<platform::media::gst::DeviceFilter*>(preview.device.get());
    ASSERT_NE(device, nullptr);
    GError* error
        = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, "camera unplugged");
    GstElement* element = device->Element();
    gst_element_post_message(
        element, gst_message_new_error(GST_OBJECT(element), error, "posted by the test"));
    g_error_free(error);
    EXPECT_TRUE(WaitUntil(
        [&] {
            OAFilterState state = -1;
            return preview.control->GetState(0, &state) == S_OK && state == State_Stopped;
        },
        5000));
    // The last frame is not handed out as a current one any more; the graph does not run on the
    // camera that failed again (a new graph opens it anew).
    LONG size = 0;
    EXPECT_EQ(preview.grabber->GetCurrentBuffer(&size, nullptr), VFW_E_WRONG_STATE);
    EXPECT_EQ(preview.Run(), HRESULT_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(State(preview), State_Stopped);
    EXPECT_EQ(preview.control->Stop(), S_OK);
}

TEST_F(RunControlTest, AGraphGoesWhileRunning) {
    // The filters' elements must go with the graph: one left alive keeps its frames' memory.
    gpointer grabberElement = nullptr;
    gpointer rendererElement = nullptr;
    {
        PreviewGraph preview;
        ASSERT_TRUE(SUCCEEDED(preview.Run()));
        ASSERT_FALSE(preview.WaitForFrame().empty());
        EXPECT_TRUE(platform::testing::IsCameraHeld("Front Camera"));
        grabberElement = platform::media::gst::AsGstFilter(preview.grabberFilter.get())->Element();
        rendererElement = platform::media::gst::AsGstFilter(preview.renderer.get())->Element();
        g_object_add_weak_pointer(G_OBJECT(grabberElement), &grabberElement);
        g_object_add_weak_pointer(G_OBJECT(rendererElement), &rendererElement);
    }
    EXPECT_FALSE(platform::testing::IsCameraHeld("Front Camera"));
    EXPECT_EQ(grabberElement, nullptr);
    EXPECT_EQ(rendererElement, nullptr);
    if (grabberElement)
        g_object_remove_weak_pointer(G_OBJECT(grabberElement), &grabberElement);
    if (rendererElement)
        g_object_remove_weak_pointer(G_OBJECT(rendererElement), &rendererElement);
}

} // namespace
