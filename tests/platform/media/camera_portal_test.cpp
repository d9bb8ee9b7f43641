// The camera portal as the media layer meets it: a refusal kept by the device enumerator for the
// application to tell, and a question that waits for the user without holding up other calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "media_test_support.h"
#include "platform/com/error_reason.h"
#include "platform/media/gst/camera_portal.h"
#include "platform/media/gst/pipewire_node_watch.h"
#include "platform/testing/scripted_user.h"
#include "tests/support/private_pipewire.h"

namespace {

using namespace camlark::test;
using namespace platform::media::gst;

// A session bus of the test's own, without PipeWire, and only the virtual camera "Front".
class CameraPortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetCameras();
        unsetenv("CAMLARK_CAMERA_PATH");
        setenv("CAMLARK_VIRTUAL_CAMERAS", "name=Front,size=160x120", 1);
        bus_.emplace(false);
        if (!bus_->running())
            GTEST_SKIP() << bus_->failure();
    }
    void TearDown() override {
        bus_.reset();
        setenv("CAMLARK_VIRTUAL_CAMERAS", "", 1);
    }

    std::optional<PrivatePipeWire> bus_;
};

TEST_F(CameraPortalTest, ARefusalIsKeptByTheEnumeratorWithItsReasonAndNoBoxIsShown) {
    ASSERT_TRUE(bus_->StartCameraPortal(false));
    platform::testing::ScriptedUser user;
    Ref<ICreateDevEnum> enumerator;
    ASSERT_EQ(Create(CLSID_SystemDeviceEnum, enumerator), S_OK);
    Ref<IEnumMoniker> devices;
    EXPECT_EQ(
        enumerator->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, devices.receive(), 0),
        S_OK);
    ASSERT_TRUE(devices) << "the cameras the portal does not answer for are listed";
    Ref<IMoniker> first;
    EXPECT_EQ(devices->Next(1, first.receive(), nullptr), S_OK);
    EXPECT_NE(devices->Next(1, first.receive(), nullptr), S_OK) << "only Front is listed";

    Ref<IErrorReason> reason;
    ASSERT_EQ(enumerator->QueryInterface(IID_IErrorReason, reason.receiveVoid()), S_OK);
    HRESULT result = S_OK;
    BSTR text = nullptr;
    EXPECT_EQ(reason->GetErrorReason(&result, &text), S_OK);
    EXPECT_EQ(result, E_ACCESSDENIED);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), PortalRefusalText());
    SysFreeString(text);
    EXPECT_TRUE(user.messageBoxes().empty()) << "the media layer tells the user nothing itself";
}

// The first call waits for the user's answer, which never comes; the calls after it return at
// once rather than wait on a lock it holds.
TEST_F(CameraPortalTest, CallsWhileTheQuestionWaitsAreNotHeldUp) {
    ASSERT_TRUE(bus_->StartSilentCameraPortal());
    // The thread outlives the test: the portal's minute for the user is not waited out.
    auto firstEnded = std::make_shared<std::atomic<bool>>(false);
    std::thread([firstEnded] {
        ForEachPipeWireDevice([](GstDevice*) {});
        *firstEnded = true;
    }).detach();
    ASSERT_TRUE(bus_->WaitUntilPortalAsked());

    EXPECT_EQ(CameraPortal().kind, PortalAnswer::Kind::Pending);
    EXPECT_FALSE(PortalGranted());
    EXPECT_FALSE(ForEachPipeWireDevice([](GstDevice*) { ADD_FAILURE() << "a device listed"; }));
    EXPECT_FALSE(*firstEnded) << "the calls returned only once the first one's wait had ended";
}

} // namespace
