// Device › Settings: the panel of the camera's own controls, on a virtual camera and on the
// emulated UVC camera. A change made in it reaches the running picture; a control that another
// one overrides is greyed and follows it; a value the driver refuses is told and the control shows
// what the driver holds.
#include <linux/videodev2.h>

#include "devices/camera_settings_panel.h"
#include "platform/media/camera_controls.h"
#include "platform/media/v4l2/v4l2_controls.h"
#include "platform/testing/v4l2_emulator/emulated_v4l2_cameras.h"
#include "resources/resource.h"
#include "tests/devices/machine_cameras_test.h"

namespace camlark::test {
namespace {

using platform::testing::EmulatedV4l2Cameras;

class CameraSettingsTest : public MachineCamerasTest { };

// The panel's view of one control and the driver's value of it.
struct Seen {
    bool enabled = false;
    LRESULT position = -1;
    LONG value = -1;
};

IAMCameraControlSet* ControlsOf(CCaptureDialog& dialog) {
    IAMCameraControlSet* set = nullptr;
    dialog.m_deviceFilter->QueryInterface(IID_IAMCameraControlSet, reinterpret_cast<void**>(&set));
    return set;
}

// What row `id` of the panel shows, and what the driver holds for it; `message` reads the
// control's value (TBM_GETPOS, BM_GETCHECK, CB_GETCURSEL).
Seen Look(CCaptureDialog& dialog, LONG id, UINT message) {
    Seen seen;
    CWnd* control = dialog.m_settingsPanel->GetDlgItem(dialog.m_settingsPanel->ControlIdOf(id));
    if (control == nullptr)
        return seen;
    seen.enabled = control->IsWindowEnabled() != FALSE;
    seen.position = control->SendMessage(message);
    IAMCameraControlSet* set = ControlsOf(dialog);
    set->Get(id, &seen.value);
    set->Release();
    return seen;
}

TEST_F(CameraSettingsTest, AChangeInThePanelReachesTheRunningPictureAndDefaultsUndoIt) {
    setenv("CAMLARK_VIRTUAL_CAMERAS", "name=Desk Camera,pattern=smpte,size=320x240", 1);
    ScriptedUser user;
    CCaptureDialog dialog;
    int brightness = 0, flip = 0, effect = 0;
    Seen afterMove, afterFlip, afterEffect, afterDefaults;
    bool shown = false;
    std::u16string valueText;
    WaitForFrames(user);
    user.Command(ID_DEVICE_SETTINGS)
        .Do([&] {
            ASSERT_TRUE(dialog.m_settingsPanel);
            shown = dialog.m_settingsPanel->IsWindowVisible() != FALSE;
            brightness = dialog.m_settingsPanel->ControlIdOf(V4L2_CID_BRIGHTNESS);
            flip = dialog.m_settingsPanel->ControlIdOf(V4L2_CID_HFLIP);
            effect = dialog.m_settingsPanel->ControlIdOf(V4L2_CID_COLORFX);
        })
        .Wait(300)
        .AnswerSaveDialog(PathOf("plain"))
        .Command(ID_CAPTURE_SNAPSHOT)
        .Do([&] {
            user.MoveSlider(IDD_CAMERA_SETTINGS, brightness, 60)
                .Do([&] {
                    afterMove = Look(dialog, V4L2_CID_BRIGHTNESS, TBM_GETPOS);
                    valueText
                        = std::u16string(dialog.m_settingsPanel->GetDlgItemText(brightness + 1));
                })
                .Wait(400)
                .AnswerSaveDialog(PathOf("bright"))
                .Command(ID_CAPTURE_SNAPSHOT)
                .Click(IDD_CAMERA_SETTINGS, flip)
                .Do([&] { afterFlip = Look(dialog, V4L2_CID_HFLIP, BM_GETCHECK); })
                .SelectComboItem(IDD_CAMERA_SETTINGS, effect, 1)
                .Do([&] { afterEffect = Look(dialog, V4L2_CID_COLORFX, CB_GETCURSEL); })
                .Click(IDD_CAMERA_SETTINGS, IDC_SETTINGS_DEFAULTS)
                .Do([&] { afterDefaults = Look(dialog, V4L2_CID_BRIGHTNESS, TBM_GETPOS); })
                .Wait(400)
                .AnswerSaveDialog(PathOf("again"))
                .Command(ID_CAPTURE_SNAPSHOT)
                .PressEscape();
        });
    RunModal(dialog, user);
    EXPECT_TRUE(user.failures().empty()) << user.failures().front();
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_TRUE(shown);
    EXPECT_TRUE(afterMove.enabled);
    EXPECT_EQ(afterMove.position, 60);
    EXPECT_EQ(afterMove.value, 60);
    EXPECT_EQ(valueText, u"60");
    EXPECT_EQ(afterFlip.position, BST_CHECKED);
    EXPECT_EQ(afterFlip.value, 1);
    EXPECT_EQ(afterEffect.position, 1);
    EXPECT_EQ(afterEffect.value, 1);
    EXPECT_EQ(afterDefaults.position, 0);
    EXPECT_EQ(afterDefaults.value, 0);
    const double plain = MeanBrightness("plain");
    EXPECT_GT(MeanBrightness("bright"), plain + 40) << plain;
    EXPECT_NEAR(MeanBrightness("again"), plain, 3);
}

TEST_F(CameraSettingsTest, AnInactiveControlFollowsItsAutoControlAndARefusalShowsTheDriversValue) {
    if (!platform::testing::IsV4l2EmulatorLoaded())
        GTEST_SKIP() << "the V4L2 emulator is not preloaded";
    EmulatedV4l2Cameras emulated("card=Camlark HD Webcam,colour=808080,yuyv=640x480@30,mjpeg=none");
    ScriptedUser user;
    CCaptureDialog dialog;
    int exposure = 0, exposureAuto = 0;
    Seen whileAuto, whileManual, afterRefusal, autoAfterRefusal;
    WaitForFrames(user);
    user.Command(ID_DEVICE_SETTINGS).Do([&] {
        ASSERT_TRUE(dialog.m_settingsPanel);
        exposure = dialog.m_settingsPanel->ControlIdOf(V4L2_CID_EXPOSURE_ABSOLUTE);
        exposureAuto = dialog.m_settingsPanel->ControlIdOf(V4L2_CID_EXPOSURE_AUTO);
        whileAuto = Look(dialog, V4L2_CID_EXPOSURE_ABSOLUTE, TBM_GETPOS);
        user.SelectComboItem(IDD_CAMERA_SETTINGS, exposureAuto, V4L2_EXPOSURE_MANUAL)
            .Do([&] { whileManual = Look(dialog, V4L2_CID_EXPOSURE_ABSOLUTE, TBM_GETPOS); })
            // Another opener of the camera puts exposure back to automatic; the panel does not
            // know yet, and the driver refuses the next exposure time.
            .Do([&] {
                EXPECT_EQ(platform::media::SetV4l2Control("/dev/video0", V4L2_CID_EXPOSURE_AUTO,
                              V4L2_EXPOSURE_APERTURE_PRIORITY),
                    "");
            })
            .MoveSlider(IDD_CAMERA_SETTINGS, exposure, 900)
            .Do([&] {
                afterRefusal = Look(dialog, V4L2_CID_EXPOSURE_ABSOLUTE, TBM_GETPOS);
                autoAfterRefusal = Look(dialog, V4L2_CID_EXPOSURE_AUTO, CB_GETCURSEL);
            })
            .PressEscape();
    });
    RunModal(dialog, user);
    EXPECT_TRUE(user.failures().empty()) << user.failures().front();
    EXPECT_FALSE(whileAuto.enabled) << "exposure is the camera's own while it is automatic";
    EXPECT_EQ(whileAuto.position, whileAuto.value);
    EXPECT_TRUE(whileManual.enabled);
    ASSERT_NE(whileManual.value, 900);
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    EXPECT_EQ(user.messageBoxes()[0].text,
        (CString(u"The camera refused Exposure Time, Absolute ")
            + CString::FromUtf8(std::to_string(900)) + u": Permission denied.")
            .str());
    EXPECT_FALSE(afterRefusal.enabled);
    EXPECT_EQ(afterRefusal.position, whileManual.value) << "the driver kept its value";
    EXPECT_EQ(afterRefusal.value, whileManual.value);
    EXPECT_EQ(autoAfterRefusal.position, V4L2_EXPOSURE_APERTURE_PRIORITY);
}

} // namespace
} // namespace camlark::test
