// The camera's own controls through the device filter's control set, on the emulated UVC camera:
// the driver's set with its groups, menus and inactive flags, a change applied to the running
// picture, a refused value told with the driver's reason, and a change another opener makes.
#include <linux/videodev2.h>

#include "platform/com/error_reason.h"
#include "platform/media/camera_controls.h"
#include "platform/media/v4l2/v4l2_controls.h"
#include "resources/resource.h"
#include "tests/devices/machine_cameras_test.h"

namespace camlark::test {
namespace {

using platform::testing::EmulatedV4l2Cameras;

// Adds nothing to MachineCamerasTest; it only names these tests.
class CameraControlsTest : public MachineCamerasTest { };

// Values read by the first scripted step, kept for the checks that run once the dialog has closed;
// -1 in the flags is what FlagsOf gives for a control it did not find.
struct Listed {
    std::vector<CameraControlInfo> controls;
    LONG exposureFlagsAuto = -1;
    LONG exposureFlagsManual = -1;
    std::u16string powerLine50;
    HRESULT refused = S_OK;
    std::u16string refusal;
    LONG brightnessSeen = 0;
};

// Null when no listed control has `id`, so each check asserts on it before reading fields.
const CameraControlInfo* Find(const std::vector<CameraControlInfo>& controls, LONG id) {
    for (const CameraControlInfo& control : controls) {
        if (control.id == id)
            return &control;
    }
    return nullptr;
}

// Walks the set afresh instead of using `listed.controls`, so the flags reflect the exposure mode
// at the moment of the call; -1 when the id is not found or its GetInfo fails.
LONG FlagsOf(IAMCameraControlSet* set, LONG id) {
    LONG count = 0;
    set->GetCount(&count);
    for (LONG index = 0; index < count; ++index) {
        CameraControlInfo info {};
        if (set->GetInfo(index, &info) == S_OK && info.id == id)
            return info.flags;
    }
    return -1;
}

TEST_F(CameraControlsTest, TheDriversControlsChangeTheRunningPictureAndFollowTheAutoControls) {
    RequireEmulator();
    EmulatedV4l2Cameras emulated("card=Camlark HD Webcam,colour=808080,yuyv=640x480@30,mjpeg=none");
    ScriptedUser user;
    CCaptureDialog dialog;
    IAMCameraControlSet* set = nullptr;
    Listed listed;
    WaitForFrames(user);
    user.Do([&] {
            // An ASSERT failing here leaves only this lambda, not the test, so the later steps
            // still run.
            ASSERT_EQ(dialog.m_deviceFilter->QueryInterface(
                          IID_IAMCameraControlSet, reinterpret_cast<void**>(&set)),
                S_OK);
            LONG count = 0;
            ASSERT_EQ(set->GetCount(&count), S_OK);
            for (LONG index = 0; index < count; ++index) {
                CameraControlInfo info {};
                ASSERT_EQ(set->GetInfo(index, &info), S_OK);
                listed.controls.push_back(info);
            }
            BSTR name = nullptr;
            // Menu item 1 of the power-line control is the V4L2 50 Hz entry.
            EXPECT_EQ(set->GetMenuItemName(V4L2_CID_POWER_LINE_FREQUENCY, 1, &name), S_OK);
            listed.powerLine50 = name ? std::u16string(name) : u"";
            // SysFreeString does nothing for a null string, which covers a failed call.
            SysFreeString(name);
            // Read while exposure is automatic, when the driver is expected to mark absolute
            // exposure inactive.
            listed.exposureFlagsAuto = FlagsOf(set, V4L2_CID_EXPOSURE_ABSOLUTE);
            listed.refused = set->Set(V4L2_CID_EXPOSURE_ABSOLUTE, 100);
            // The reason is read straight after the refused Set, before the next call on `set`.
            listed.refusal = ErrorReasonOf(set).str();
            EXPECT_EQ(set->Set(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL), S_OK);
            // Read again after switching to manual exposure, when the inactive flag is expected to
            // clear.
            listed.exposureFlagsManual = FlagsOf(set, V4L2_CID_EXPOSURE_ABSOLUTE);
        })
        .Wait(300)
        .AnswerSaveDialog(PathOf("before"))
        .Command(ID_CAPTURE_SNAPSHOT)
        .Do([&] { EXPECT_EQ(set->Set(V4L2_CID_BRIGHTNESS, 40), S_OK); })
        .Wait(500)
        .AnswerSaveDialog(PathOf("brighter"))
        .Command(ID_CAPTURE_SNAPSHOT)
        // Another opener of the camera (here a program's own V4L2 code) changes a control.
        .Do([&] {
            // An empty string from SetV4l2Control means success; the Get that follows shows
            // whether the set reads the driver's current value rather than the 40 it last set.
            EXPECT_EQ(platform::media::SetV4l2Control("/dev/video0", V4L2_CID_BRIGHTNESS, -40), "");
            set->Get(V4L2_CID_BRIGHTNESS, &listed.brightnessSeen);
        })
        .Wait(500)
        .AnswerSaveDialog(PathOf("darker"))
        .Command(ID_CAPTURE_SNAPSHOT)
        .Do([&] { SafeRelease(&set); })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.messageBoxes().empty());

    const CameraControlInfo* brightness = Find(listed.controls, V4L2_CID_BRIGHTNESS);
    ASSERT_NE(brightness, nullptr);
    EXPECT_EQ(std::u16string(brightness->name), u"Brightness");
    EXPECT_EQ(brightness->kind, CameraControl_Integer);
    EXPECT_EQ(brightness->group, CameraControl_Group_User);
    EXPECT_EQ(brightness->minimum, -64);
    EXPECT_EQ(brightness->maximum, 64);
    const CameraControlInfo* exposureAuto = Find(listed.controls, V4L2_CID_EXPOSURE_AUTO);
    ASSERT_NE(exposureAuto, nullptr);
    EXPECT_EQ(exposureAuto->kind, CameraControl_Menu);
    EXPECT_EQ(exposureAuto->group, CameraControl_Group_Camera);
    const CameraControlInfo* focusAuto = Find(listed.controls, V4L2_CID_FOCUS_AUTO);
    ASSERT_NE(focusAuto, nullptr);
    EXPECT_EQ(focusAuto->kind, CameraControl_Boolean);
    EXPECT_EQ(listed.powerLine50, u"50 Hz");

    EXPECT_EQ(listed.exposureFlagsAuto, CameraControl_Flags_Inactive);
    EXPECT_EQ(listed.refused, E_FAIL) << "exposure is the camera's own while it is automatic";
    EXPECT_EQ(listed.refusal, u"Permission denied");
    EXPECT_EQ(listed.exposureFlagsManual, 0);

    const double before = MeanBrightness("before", 4);
    const double brighter = MeanBrightness("brighter", 4);
    const double darker = MeanBrightness("darker", 4);
    // Brightness went to 40 for the second shot and to -40 for the third, and each must move the
    // mean by more than 40.
    EXPECT_GT(brighter, before + 40) << before << " " << brighter;
    EXPECT_LT(darker, before - 40) << before << " " << darker;
    EXPECT_EQ(listed.brightnessSeen, -40);
}

TEST_F(CameraControlsTest, AVirtualCamerasControlsChangeItsPicture) {
    // The camera comes from this environment variable rather than the emulator, so the test does
    // not call RequireEmulator.
    setenv("CAMLARK_VIRTUAL_CAMERAS", "name=Desk Camera,pattern=smpte,size=320x240", 1);
    ScriptedUser user;
    CCaptureDialog dialog;
    IAMCameraControlSet* set = nullptr;
    std::vector<std::u16string> names;
    HRESULT outOfRange = S_OK;
    WaitForFrames(user);
    // Queues a pause, so frames made with the latest setting reach the picture, then a snapshot
    // saved under `name`.
    const auto shoot = [&](const std::string& name) {
        user.Wait(400).AnswerSaveDialog(PathOf(name)).Command(ID_CAPTURE_SNAPSHOT);
    };
    user.Do([&] {
        ASSERT_EQ(dialog.m_deviceFilter->QueryInterface(
                      IID_IAMCameraControlSet, reinterpret_cast<void**>(&set)),
            S_OK);
        LONG count = 0;
        set->GetCount(&count);
        for (LONG index = 0; index < count; ++index) {
            CameraControlInfo info {};
            set->GetInfo(index, &info);
            names.push_back(info.name);
        }
    });
    shoot("plain");
    user.Do([&] { EXPECT_EQ(set->Set(V4L2_CID_BRIGHTNESS, 50), S_OK); });
    shoot("bright");
    user.Do([&] {
        // Brightness goes back to 0 first, so the flipped shot differs from the plain one only by
        // the mirroring.
        EXPECT_EQ(set->Set(V4L2_CID_BRIGHTNESS, 0), S_OK);
        EXPECT_EQ(set->Set(V4L2_CID_HFLIP, 1), S_OK);
    });
    shoot("flipped");
    user.Do([&] {
        EXPECT_EQ(set->Set(V4L2_CID_HFLIP, 0), S_OK);
        // Colour effect 1 is V4L2's black-and-white effect, which the grey shot is checked for.
        EXPECT_EQ(set->Set(V4L2_CID_COLORFX, 1), S_OK);
        outOfRange = set->Set(V4L2_CID_BRIGHTNESS, 101);
        SafeRelease(&set);
    });
    shoot("grey");
    user.PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(names,
        (std::vector<std::u16string> {
            u"Brightness", u"Contrast", u"Saturation", u"Horizontal Flip", u"Colour Effect" }));
    EXPECT_EQ(outOfRange, E_FAIL);
    EXPECT_GT(MeanBrightness("bright", 4), MeanBrightness("plain", 4) + 40);
    const QImage plain = Shot("plain");
    const QImage flipped = Shot("flipped");
    const QImage grey = Shot("grey");
    // Asserted first, since x 4 and x 315 mirror each other only in a 320-wide picture (320 - 1 -
    // 4 = 315); masking with 0xFFFFFF below drops Qt's alpha byte before comparing.
    ASSERT_EQ(flipped.width(), 320);
    // The top bars: the first is white, the last blue; flipped, they change places.
    EXPECT_PRED2(
        ColoursNear, long(flipped.pixel(4, 40) & 0xFFFFFF), long(plain.pixel(315, 40) & 0xFFFFFF));
    EXPECT_PRED2(
        ColoursNear, long(flipped.pixel(315, 40) & 0xFFFFFF), long(plain.pixel(4, 40) & 0xFFFFFF));
    // Read from the blue bar; under the black-and-white effect its red and green must come within
    // 12 of its blue.
    const QRgb blueBar = grey.pixel(300, 40);
    EXPECT_NEAR(qRed(blueBar), qBlue(blueBar), 12) << "black and white";
    EXPECT_NEAR(qGreen(blueBar), qBlue(blueBar), 12);
}

} // namespace
} // namespace camlark::test
