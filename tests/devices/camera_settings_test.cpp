// Device › Settings: the panel of the camera's own controls, on a virtual camera and on the
// emulated UVC camera. A change made in it reaches the running picture; a control that another
// one overrides is greyed and follows it; a value the driver refuses is told and the control shows
// what the driver holds.
#include <QImage>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "devices/camera_settings_layout.h"
#include "devices/camera_settings_panel.h"
#include "platform/media/camera_controls.h"
#include "platform/media/camera_modes.h"
#include "platform/media/v4l2/v4l2_controls.h"
#include "platform/testing/v4l2_emulator/emulated_v4l2_cameras.h"
#include "resources/resource.h"
#include "tests/devices/machine_cameras_test.h"

namespace camlark::test {
namespace {

using platform::testing::EmulatedV4l2Cameras;

// Adds to the machine-camera fixture a whole program run in one call and access to the file the
// program keeps camera settings in. Tests that need the settings to survive a restart call RunOnce
// twice around a fresh EmulatedV4l2Cameras.
class CameraSettingsTest : public MachineCamerasTest {
protected:
    // One run of the program on the cameras there now: `steps` after the first frames, then the
    // window is closed (the panel keeps its changes as it goes).
    void RunOnce(const std::function<void(ScriptedUser&, CCaptureDialog&)>& steps) {
        ScriptedUser user;
        CCaptureDialog dialog;
        WaitForFrames(user);
        steps(user, dialog);
        user.PressEscape();
        RunModal(dialog, user);
        // gtest streams the message only when the expectation fails, so front() is called only on
        // a non-empty failure list.
        EXPECT_TRUE(user.failures().empty()) << user.failures().front();
        // As above: Texts(user).front() is evaluated only when a message box was recorded.
        EXPECT_TRUE(user.messageBoxes().empty()) << CString(Texts(user).front()).ToUtf8();
        platform::media::ForgetChosenModes(); // nothing of the run is left but the file
    }
    // The kept-settings file lives under XDG_CONFIG_HOME, which the test environment must set
    // before this is called.
    static std::filesystem::path KeptFile() {
        return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "camlark" / "cameras.conf";
    }
    // Reads the whole file into a string. A missing file leaves the text empty, so find-based
    // checks then see nothing kept.
    static std::string KeptText() {
        std::ifstream file(KeptFile());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

// The emulated UVC camera that most later tests start. Some tests spell the same string out in
// full.
constexpr const char* kUvcCamera
    = "card=Camlark HD Webcam,colour=808080,yuyv=640x480@30,mjpeg=none";

// The window number of the panel's row for control `id` of the camera at /dev/video0: the panel
// has a row a control, in the driver's order.
int RowOf(uint32_t id) {
    // The controls are listed afresh from the driver on each call, always for the first emulated
    // camera at /dev/video0.
    const std::vector<platform::media::V4l2Control> controls
        = platform::media::ListV4l2Controls("/dev/video0");
    for (size_t index = 0; index < controls.size(); ++index) {
        if (controls[index].id == id)
            return SettingsControlId(index);
    }
    // Zero means the driver lists no such control. MoveSlider or Click on it would then have no
    // row to act on.
    return 0;
}

// The panel's view of one control and the driver's value of it.
struct Seen {
    // The defaults are what Look returns when the panel has no row for the control: not enabled,
    // position and value -1.
    bool enabled = false;
    LRESULT position = -1;
    LONG value = -1;
};

// QueryInterface hands back a reference that the caller must Release. The result is null if the
// filter lacks the interface. m_deviceFilter must be set, since it is used unchecked.
IAMCameraControlSet* ControlsOf(CCaptureDialog& dialog) {
    IAMCameraControlSet* set = nullptr;
    dialog.m_deviceFilter->QueryInterface(IID_IAMCameraControlSet, reinterpret_cast<void**>(&set));
    return set;
}

// What row `id` of the panel shows, and what the driver holds for it; `message` reads the
// control's value (TBM_GETPOS, BM_GETCHECK, CB_GETCURSEL).
Seen Look(CCaptureDialog& dialog, LONG id, UINT message) {
    Seen seen;
    // ControlIdOf maps a driver control id to the window id of its row in the open panel.
    CWnd* control = dialog.m_settingsPanel->GetDlgItem(dialog.m_settingsPanel->ControlIdOf(id));
    if (control == nullptr)
        return seen;
    seen.enabled = control->IsWindowEnabled() != FALSE;
    // Both message arguments are zero. For TBM_GETPOS, BM_GETCHECK and CB_GETCURSEL that returns
    // the position, check state or selected item.
    seen.position = control->SendMessage(message);
    IAMCameraControlSet* set = ControlsOf(dialog);
    // The driver's value is read apart from the panel's, so a test can see when the two differ, as
    // after a refusal.
    set->Get(id, &seen.value);
    set->Release();
    return seen;
}

// The slider `controlId` of `panel` moved to `position` at once, inside the step that calls it,
// before the panel hears of any change that another opener made.
void DragNow(CCameraSettingsPanel& panel, int controlId, int position) {
    // Sets the thumb, then sends WM_HSCROLL straight to the panel. The panel handles it
    // synchronously in the calling step, before any queued change notification is processed.
    CWnd* slider = panel.GetDlgItem(controlId);
    slider->SendMessage(TBM_SETPOS, TRUE, position);
    // The slider's handle goes in lParam, as a trackbar's WM_HSCROLL carries it, so the panel can
    // tell which row scrolled.
    panel.SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
        reinterpret_cast<LPARAM>(slider->m_hWnd));
}

// Another opener of the emulated camera, as another program would be: its own open file.
class OtherOpener {
public:
    // The descriptor is -1 if the open fails. Set then reports false without issuing an ioctl.
    OtherOpener() : fd_(open("/dev/video0", O_RDWR)) { }
    ~OtherOpener() {
        if (fd_ >= 0)
            close(fd_);
    }
    // Sets the control through this separate descriptor, so the program can learn of it only from
    // the driver, as with another program's change. True only when the ioctl returns 0.
    bool Set(uint32_t id, int32_t value) const {
        v4l2_control control { id, value };
        return fd_ >= 0 && ioctl(fd_, VIDIOC_S_CTRL, &control) == 0;
    }

private:
    int fd_;
};

// Runs on a virtual camera set up through the environment before the dialog exists. Snapshots
// taken before the move, after it, and after Defaults are compared by mean brightness. For
// example, with a plain mean of 100 the bright one must exceed 140, and the last must lie within
// 97 to 103.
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
            // ASSERT_TRUE in a lambda returns from that lambda only, not from the test.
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
            // These steps are queued from inside a step, once the window ids above have been read.
            // Chained directly, they would have been built with the ids' initial 0.
            user.MoveSlider(IDD_CAMERA_SETTINGS, brightness, 60)
                .Do([&] {
                    afterMove = Look(dialog, V4L2_CID_BRIGHTNESS, TBM_GETPOS);
                    // The number beside a slider has the window id after the slider's.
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
    // Defaults brings brightness to 0 in both panel and driver on this virtual camera.
    EXPECT_EQ(afterDefaults.position, 0);
    EXPECT_EQ(afterDefaults.value, 0);
    const double plain = MeanBrightness("plain");
    EXPECT_GT(MeanBrightness("bright"), plain + 40) << plain;
    EXPECT_NEAR(MeanBrightness("again"), plain, 3);
}

// Covers two things: a manual control greyed while its automatic control is on, and a change the
// driver refuses because another opener switched automatic exposure back on.
TEST_F(CameraSettingsTest, AnInactiveControlFollowsItsAutoControlAndARefusalShowsTheDriversValue) {
    // The emulated camera exists only when the emulator library is preloaded. Without it the test
    // is skipped, not failed.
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
        // The menu value is passed as the item index, so the combo's items must stand at the
        // positions of their menu values.
        user.SelectComboItem(IDD_CAMERA_SETTINGS, exposureAuto, V4L2_EXPOSURE_MANUAL)
            .Do([&] { whileManual = Look(dialog, V4L2_CID_EXPOSURE_ABSOLUTE, TBM_GETPOS); })
            // Another opener of the camera puts exposure back to automatic, and the user moves
            // the exposure time before the panel hears of it: the driver refuses it.
            .Do([&] {
                // Changes exposure mode through the platform call, not through the panel. The
                // panel still holds the manual mode when the drag comes.
                EXPECT_EQ(platform::media::SetV4l2Control("/dev/video0", V4L2_CID_EXPOSURE_AUTO,
                              V4L2_EXPOSURE_APERTURE_PRIORITY),
                    "");
                // Dragging in the same step keeps the panel from having heard of the mode change.
                // The slider is still enabled and the value reaches the driver, which refuses it.
                DragNow(*dialog.m_settingsPanel, exposure, 900);
            })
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
    // Without this, a driver value of 900 would make the later checks unable to tell a refusal
    // from an accepted drag.
    ASSERT_NE(whileManual.value, 900);
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    // A refusal names the control and value, then the driver's reason after a colon.
    EXPECT_EQ(user.messageBoxes()[0].text,
        (CString(u"The camera refused Exposure Time, Absolute ")
            + CString::FromUtf8(std::to_string(900)) + u": Permission denied.")
            .str());
    // After the refusal the panel has caught up with the automatic mode: exposure is greyed and
    // back at the driver's value.
    EXPECT_FALSE(afterRefusal.enabled);
    EXPECT_EQ(afterRefusal.position, whileManual.value) << "the driver kept its value";
    EXPECT_EQ(afterRefusal.value, whileManual.value);
    EXPECT_EQ(autoAfterRefusal.position, V4L2_EXPOSURE_APERTURE_PRIORITY);
}

TEST_F(CameraSettingsTest, AChangeMadeByAnotherOpenerShowsUpInTheOpenPanel) {
    if (!platform::testing::IsV4l2EmulatorLoaded())
        GTEST_SKIP() << "the V4L2 emulator is not preloaded";
    EmulatedV4l2Cameras emulated("card=Camlark HD Webcam,colour=808080,yuyv=640x480@30,mjpeg=none");
    ScriptedUser user;
    CCaptureDialog dialog;
    // Opened while the program holds the camera open, as a second program would be.
    OtherOpener other;
    Seen brightness, exposureWhileManual, exposureWhileAuto, modeWhileAuto;
    // Builds a WaitUntil predicate that is true once row `id` shows `position` with the given
    // enabled state. Id, message, position and enabled are copied because the predicate outlives
    // this call; only the dialog is referenced.
    auto shows = [&](LONG id, UINT message, LRESULT position, bool enabled) {
        return [&dialog, id, message, position, enabled] {
            const Seen seen = Look(dialog, id, message);
            return seen.position == position && seen.enabled == enabled;
        };
    };
    WaitForFrames(user);
    user.Command(ID_DEVICE_SETTINGS)
        .Do([&] {
            // Brightness and exposure mode are changed together. The two waits below each allow up
            // to 3000 ms for the panel to show them.
            EXPECT_TRUE(other.Set(V4L2_CID_BRIGHTNESS, 30));
            EXPECT_TRUE(other.Set(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL));
        })
        .WaitUntil(shows(V4L2_CID_EXPOSURE_ABSOLUTE, TBM_GETPOS, 250, true), 3000)
        .WaitUntil(shows(V4L2_CID_BRIGHTNESS, TBM_GETPOS, 30, true), 3000)
        .Do([&] {
            brightness = Look(dialog, V4L2_CID_BRIGHTNESS, TBM_GETPOS);
            exposureWhileManual = Look(dialog, V4L2_CID_EXPOSURE_ABSOLUTE, TBM_GETPOS);
            // The exposure time is set while exposure is still manual, then the mode goes
            // automatic. The panel must show 400 greyed, not the earlier value.
            EXPECT_TRUE(other.Set(V4L2_CID_EXPOSURE_ABSOLUTE, 400));
            EXPECT_TRUE(other.Set(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY));
        })
        .WaitUntil(shows(V4L2_CID_EXPOSURE_ABSOLUTE, TBM_GETPOS, 400, false), 3000)
        .WaitUntil(
            shows(V4L2_CID_EXPOSURE_AUTO, CB_GETCURSEL, V4L2_EXPOSURE_APERTURE_PRIORITY, true),
            3000)
        .Do([&] {
            exposureWhileAuto = Look(dialog, V4L2_CID_EXPOSURE_ABSOLUTE, TBM_GETPOS);
            modeWhileAuto = Look(dialog, V4L2_CID_EXPOSURE_AUTO, CB_GETCURSEL);
        })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.failures().empty()) << user.failures().front();
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(brightness.position, 30);
    EXPECT_EQ(brightness.value, 30);
    EXPECT_TRUE(exposureWhileManual.enabled) << "exposure is the user's while it is manual";
    EXPECT_EQ(exposureWhileAuto.position, 400);
    EXPECT_FALSE(exposureWhileAuto.enabled) << "exposure is the camera's while it is automatic";
    EXPECT_EQ(modeWhileAuto.position, V4L2_EXPOSURE_APERTURE_PRIORITY);
}

// With steps of 5 the panel rounds to the nearest step. 13 is 2 below 15 and 3 above 10, so 15.
// 102 goes to 100, and 249 to 250.
TEST_F(CameraSettingsTest, ASliderSnapsToItsControlsStep) {
    if (!platform::testing::IsV4l2EmulatorLoaded())
        GTEST_SKIP() << "the V4L2 emulator is not preloaded";
    // Focus, Absolute goes from 0 to 250 in steps of 5; the driver refuses a value between them.
    EmulatedV4l2Cameras emulated("card=Camlark HD Webcam,colour=808080,yuyv=640x480@30,mjpeg=none");
    ScriptedUser user;
    CCaptureDialog dialog;
    int focus = 0, focusAuto = 0;
    Seen up, down, top;
    WaitForFrames(user);
    user.Command(ID_DEVICE_SETTINGS).Do([&] {
        ASSERT_TRUE(dialog.m_settingsPanel);
        focus = dialog.m_settingsPanel->ControlIdOf(V4L2_CID_FOCUS_ABSOLUTE);
        focusAuto = dialog.m_settingsPanel->ControlIdOf(V4L2_CID_FOCUS_AUTO);
        // Focus, Auto is a check box; the click turns it off so the focus slider can be moved.
        user.Click(IDD_CAMERA_SETTINGS, focusAuto)
            .MoveSlider(IDD_CAMERA_SETTINGS, focus, 13)
            .Do([&] { up = Look(dialog, V4L2_CID_FOCUS_ABSOLUTE, TBM_GETPOS); })
            .MoveSlider(IDD_CAMERA_SETTINGS, focus, 102)
            .Do([&] { down = Look(dialog, V4L2_CID_FOCUS_ABSOLUTE, TBM_GETPOS); })
            .MoveSlider(IDD_CAMERA_SETTINGS, focus, 249)
            .Do([&] { top = Look(dialog, V4L2_CID_FOCUS_ABSOLUTE, TBM_GETPOS); })
            .PressEscape();
    });
    RunModal(dialog, user);
    EXPECT_TRUE(user.failures().empty()) << user.failures().front();
    EXPECT_TRUE(user.messageBoxes().empty()) << "no value between the steps reached the driver";
    EXPECT_EQ(up.value, 15);
    EXPECT_EQ(up.position, 15);
    EXPECT_EQ(down.value, 100);
    EXPECT_EQ(down.position, 100);
    EXPECT_EQ(top.value, 250);
    EXPECT_EQ(top.position, 250);
}

// A camera's control set that counts what the panel reads, passing every call on.
class CountingControls : public ComObject<IAMCameraControlSet> {
public:
    // Takes over one reference to `real`, such as the one ControlsOf returns, and releases it on
    // destruction.
    explicit CountingControls(IAMCameraControlSet* real) : real_(real) { }
    ~CountingControls() override { real_->Release(); }
    // Each GetCount counts as one listing of the controls.
    HRESULT GetCount(LONG* count) override {
        ++lists;
        return real_->GetCount(count);
    }
    HRESULT GetInfo(LONG index, CameraControlInfo* info) override {
        return real_->GetInfo(index, info);
    }
    HRESULT GetMenuItemName(LONG id, LONG value, BSTR* name) override {
        return real_->GetMenuItemName(id, value, name);
    }
    HRESULT Get(LONG id, LONG* value) override {
        // operator[] starts an id at 0 on its first read.
        ++reads[id];
        return real_->Get(id, value);
    }
    // Writes pass through uncounted; only reads and listings are measured.
    HRESULT Set(LONG id, LONG value) override { return real_->Set(id, value); }
    HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR data) override {
        return real_->SetNotifyWindow(window, message, data);
    }
    HRESULT GetChange(CameraControlChange* change) override { return real_->GetChange(change); }

    int lists = 0;
    std::map<LONG, int> reads;

private:
    IAMCameraControlSet* real_;
};

// Builds a second panel on the counting wrapper, separate from the dialog's panel, so every read
// it makes is counted.
TEST_F(CameraSettingsTest, ADraggedSliderReadsBackOnlyItsOwnControlUnlessItChangesOthers) {
    if (!platform::testing::IsV4l2EmulatorLoaded())
        GTEST_SKIP() << "the V4L2 emulator is not preloaded";
    EmulatedV4l2Cameras emulated("card=Camlark HD Webcam,colour=808080,yuyv=640x480@30,mjpeg=none");
    ScriptedUser user;
    CCaptureDialog dialog;
    CountingControls* counting = nullptr;
    std::unique_ptr<CCameraSettingsPanel> panel;
    int brightness = 0, exposureAuto = 0;
    int listsAtDrag = 0, listsAfterDrag = 0, listsAfterAuto = 0;
    std::map<LONG, int> readsAtDrag, readsAfterDrag;
    Seen exposure;
    WaitForFrames(user);
    user.Do([&] {
        counting = new CountingControls(ControlsOf(dialog));
        panel = std::make_unique<CCameraSettingsPanel>(counting, CString(u"counted"));
        ASSERT_TRUE(panel->Open());
        brightness = panel->ControlIdOf(V4L2_CID_BRIGHTNESS);
        exposureAuto = panel->ControlIdOf(V4L2_CID_EXPOSURE_AUTO);
        // Counts are taken after Open, so reads made while filling the panel are left out.
        listsAtDrag = counting->lists;
        readsAtDrag = counting->reads;
        user.MoveSlider(IDD_CAMERA_SETTINGS, brightness, 10)
            .MoveSlider(IDD_CAMERA_SETTINGS, brightness, 20)
            .MoveSlider(IDD_CAMERA_SETTINGS, brightness, 30)
            .Do([&] {
                listsAfterDrag = counting->lists;
                readsAfterDrag = counting->reads;
            })
            .SelectComboItem(IDD_CAMERA_SETTINGS, exposureAuto, V4L2_EXPOSURE_MANUAL)
            .Do([&] {
                listsAfterAuto = counting->lists;
                CWnd* slider = panel->GetDlgItem(panel->ControlIdOf(V4L2_CID_EXPOSURE_ABSOLUTE));
                exposure.enabled = slider->IsWindowEnabled() != FALSE;
                // The panel is destroyed before the test drops its own reference to the wrapper.
                panel.reset();
                counting->Release();
            })
            .PressEscape();
    });
    RunModal(dialog, user);
    EXPECT_TRUE(user.failures().empty()) << user.failures().front();
    EXPECT_TRUE(user.messageBoxes().empty());
    EXPECT_EQ(listsAfterDrag, listsAtDrag) << "the controls were listed again while dragging";
    // Three moves mean exactly three reads of brightness, one per move.
    EXPECT_EQ(readsAfterDrag[V4L2_CID_BRIGHTNESS], readsAtDrag[V4L2_CID_BRIGHTNESS] + 3);
    // Indexing readsAtDrag gives 0 for an id first read during the drag. Such a read then fails
    // the check as well.
    for (const auto& [id, count] : readsAfterDrag) {
        if (id != V4L2_CID_BRIGHTNESS) {
            EXPECT_EQ(count, readsAtDrag[id]) << "control " << id << " was read while dragging";
        }
    }
    // Choosing manual exposure must make the panel list the controls again, since other rows
    // depend on it.
    EXPECT_GT(listsAfterAuto, listsAfterDrag) << "an automatic control changes others";
    EXPECT_TRUE(exposure.enabled);
}

// A camera's control set whose driver, once busy, refuses every value and cannot be read either.
class BusyControls : public CountingControls {
public:
    using CountingControls::CountingControls;
    // Setting `busy` makes every later Get and Set fail with E_FAIL. Listing and control info
    // still pass through.
    HRESULT Get(LONG id, LONG* value) override {
        return busy ? E_FAIL : CountingControls::Get(id, value);
    }
    HRESULT Set(LONG id, LONG value) override {
        return busy ? E_FAIL : CountingControls::Set(id, value);
    }
    bool busy = false;
};

// Contrast reaches 60 while the driver works. Then both writes and reads fail, so the panel can
// only show what it last read.
TEST_F(CameraSettingsTest, ARefusedValueThatCannotBeReadBackShowsWhatTheDriverLastHeld) {
    RequireEmulator();
    EmulatedV4l2Cameras emulated(kUvcCamera);
    ScriptedUser user;
    CCaptureDialog dialog;
    BusyControls* busy = nullptr;
    std::unique_ptr<CCameraSettingsPanel> panel;
    LRESULT position = -1;
    std::u16string number;
    WaitForFrames(user);
    user.Do([&] {
        busy = new BusyControls(ControlsOf(dialog));
        panel = std::make_unique<CCameraSettingsPanel>(busy, CString(u"busy"));
        ASSERT_TRUE(panel->Open());
        // RowOf lists from the driver, so the panel built on the wrapper must order its rows as
        // the driver lists them.
        user.MoveSlider(IDD_CAMERA_SETTINGS, RowOf(V4L2_CID_CONTRAST), 60)
            .Do([&] { busy->busy = true; })
            .MoveSlider(IDD_CAMERA_SETTINGS, RowOf(V4L2_CID_CONTRAST), 80)
            .Do([&] {
                const int row = panel->ControlIdOf(V4L2_CID_CONTRAST);
                position = panel->GetDlgItem(row)->SendMessage(TBM_GETPOS);
                number = std::u16string(panel->GetDlgItemText(row + 1));
                panel.reset();
                busy->Release();
            })
            .PressEscape();
    });
    RunModal(dialog, user);
    EXPECT_TRUE(user.failures().empty()) << user.failures().front();
    // With no reason from the driver, the refusal text ends after the value, with no colon part.
    EXPECT_EQ(Texts(user), std::vector<std::u16string> { u"The camera refused Contrast 80." });
    EXPECT_EQ(position, 60) << "the slider shows what the driver held";
    EXPECT_EQ(number, u"60");
}

// The texts of the panel's fixed texts (headings, names, what it says).
std::vector<std::u16string> PanelTexts(CCaptureDialog& dialog) {
    // Keeps only static windows with text, in the order DialogControls returns them.
    std::vector<std::u16string> texts;
    for (const platform::testing::ControlFacts& control :
        platform::testing::DialogControls(dialog.m_settingsPanel->m_hWnd)) {
        if (control.kind == platform::window::ControlKind::Static && !control.text.empty())
            texts.push_back(control.text);
    }
    return texts;
}

// The second camera has no controls, so the panel filled for it has no brightness row, only the
// no-settings text.
TEST_F(CameraSettingsTest, ThePanelStaysOpenForANewModeAndAnotherCameraAndIsFilledForIt) {
    if (!platform::testing::IsV4l2EmulatorLoaded())
        GTEST_SKIP() << "the V4L2 emulator is not preloaded";
    EmulatedV4l2Cameras emulated(
        "card=Camlark HD Webcam,colour=808080,yuyv=640x480@30 320x240@30,mjpeg=none;"
        "card=Camlark Plain Webcam,colour=808080,yuyv=320x240@30,mjpeg=none,controls=none");
    ScriptedUser user;
    CCaptureDialog dialog;
    // This local type hides the free function Look, which cannot be called unqualified in this
    // test.
    struct Look {
        bool open = false;
        bool visible = false;
        int brightnessRow = 0;
        std::vector<std::u16string> texts;
        RECT place {};
    };
    Look before, afterMode, afterSwitch, afterBack;
    LONG brightnessAfterMode = -1;
    // Returns a step that fills `into`. The Look objects are declared above, so they outlive every
    // queued step.
    auto look = [&](Look& into) {
        return [&dialog, &into] {
            into.open = dialog.m_settingsPanel != nullptr;
            if (!into.open)
                return;
            into.visible = dialog.m_settingsPanel->IsWindowVisible() != FALSE;
            into.brightnessRow = dialog.m_settingsPanel->ControlIdOf(V4L2_CID_BRIGHTNESS);
            into.texts = PanelTexts(dialog);
            dialog.m_settingsPanel->GetWindowRect(&into.place);
        };
    };
    WaitForFrames(user);
    // Moves the panel, keeping its size, so the checks can tell that a new mode leaves it where
    // the user put it.
    user.Command(ID_DEVICE_SETTINGS)
        .Do([&] { dialog.m_settingsPanel->SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE); })
        .Wait(100)
        .Do(look(before))
        .Command(ID_DEVICE_FORMAT)
        .SelectListItem(IDD_FORMAT, IDC_FORMAT_LIST, 1)
        .PressEnter();
    WaitForFrames(user);
    user.Do(look(afterMode))
        .Do([&] {
            // The refilled panel sets the camera of the new graph.
            DragNow(*dialog.m_settingsPanel, afterMode.brightnessRow, 21);
            IAMCameraControlSet* set = ControlsOf(dialog);
            set->Get(V4L2_CID_BRIGHTNESS, &brightnessAfterMode);
            set->Release();
        })
        .Command(ID_DEVICE_SELECT)
        .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 1)
        .Click(IDD_SELECT_DEVICE, IDOK);
    WaitForFrames(user);
    user.Do(look(afterSwitch))
        .Command(ID_DEVICE_SELECT)
        .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 0)
        .Click(IDD_SELECT_DEVICE, IDOK);
    WaitForFrames(user);
    user.Do(look(afterBack)).PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.failures().empty()) << user.failures().front();
    EXPECT_TRUE(user.messageBoxes().empty());
    ASSERT_TRUE(before.open && before.visible);
    EXPECT_NE(before.brightnessRow, 0);
    EXPECT_TRUE(afterMode.open && afterMode.visible) << "a new mode keeps the panel open";
    EXPECT_NE(afterMode.brightnessRow, 0);
    EXPECT_EQ(afterMode.place.left, before.place.left);
    EXPECT_EQ(afterMode.place.top, before.place.top);
    EXPECT_EQ(brightnessAfterMode, 21);
    EXPECT_TRUE(afterSwitch.open && afterSwitch.visible) << "another camera keeps the panel open";
    // ControlIdOf gives 0 for a control the camera lacks, as on the controls-free camera.
    EXPECT_EQ(afterSwitch.brightnessRow, 0);
    EXPECT_EQ(afterSwitch.texts, std::vector<std::u16string> { kNoSettingsText });
    EXPECT_TRUE(afterBack.open && afterBack.visible);
    EXPECT_NE(afterBack.brightnessRow, 0);
    // On return to the first camera only the left edge is checked.
    EXPECT_EQ(afterBack.place.left, before.place.left);
}

// Each manual control of the emulated UVC camera, with the automatic one that overrides it while
// it is on, the automatic one's manual setting (a check box's off, or the menu's manual item), and
// a manual value that is not the default.
struct ManualControl {
    uint32_t automatic;
    // For a menu, the item index chosen is the manual value itself.
    int manualItem; // -1: a check box, clicked off
    uint32_t manual;
    int value;
};
// Each entry pairs an automatic control with its manual partner and a non-default manual value.
const ManualControl kManualControls[] = {
    { V4L2_CID_AUTO_WHITE_BALANCE, -1, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 3000 },
    { V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL, V4L2_CID_EXPOSURE_ABSOLUTE, 900 },
    { V4L2_CID_FOCUS_AUTO, -1, V4L2_CID_FOCUS_ABSOLUTE, 100 },
};

// The user turns each automatic control off in the open panel and sets its manual partner.
void SetEveryManualControl(ScriptedUser& user) {
    // The automatic control goes off before its slider moves, since the manual row is greyed while
    // the automatic one is on.
    for (const ManualControl& control : kManualControls) {
        if (control.manualItem < 0)
            user.Click(IDD_CAMERA_SETTINGS, RowOf(control.automatic));
        else
            user.SelectComboItem(IDD_CAMERA_SETTINGS, RowOf(control.automatic), control.manualItem);
        user.MoveSlider(IDD_CAMERA_SETTINGS, RowOf(control.manual), control.value);
    }
}

// The first block's camera goes out of scope before the second is made. The second starts at its
// defaults, so only the kept file can bring the manual values back.
TEST_F(CameraSettingsTest, KeptManualControlsComeBackAfterTheAutomaticOnesThatLetThemBeSet) {
    RequireEmulator();
    {
        EmulatedV4l2Cameras emulated(kUvcCamera);
        RunOnce([](ScriptedUser& user, CCaptureDialog&) {
            user.Command(ID_DEVICE_SETTINGS);
            SetEveryManualControl(user);
        });
    }
    // The camera plugged in again starts at its defaults; the program starts again.
    EmulatedV4l2Cameras emulated(kUvcCamera);
    std::map<uint32_t, Seen> seen;
    // Captures standard error so the check below finds no line containing "kept control" from the
    // restart.
    testing::internal::CaptureStderr();
    RunOnce([&](ScriptedUser& user, CCaptureDialog& dialog) {
        user.Command(ID_DEVICE_SETTINGS).Do([&] {
            for (const ManualControl& control : kManualControls)
                seen[control.manual] = Look(dialog, static_cast<LONG>(control.manual), TBM_GETPOS);
        });
    });
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("kept control"), std::string::npos) << errors;
    for (const ManualControl& control : kManualControls) {
        SCOPED_TRACE(control.manual);
        EXPECT_EQ(seen[control.manual].value, control.value);
        EXPECT_EQ(seen[control.manual].position, control.value);
        EXPECT_TRUE(seen[control.manual].enabled) << "its automatic partner is off again";
    }
    for (const ManualControl& control : kManualControls) {
        char line[64];
        // Builds the kept line: "0x" and eight hex digits for the id, then the value and a
        // newline. The newline keeps "= 900" from matching "= 9000".
        std::snprintf(line, sizeof line, "control 0x%08X = %d\n", control.manual, control.value);
        EXPECT_NE(KeptText().find(line), std::string::npos) << "still kept\n" << KeptText();
    }
}

// Every control of the running camera that the driver does not hold at its default.
std::vector<std::string> ControlsOffTheirDefaults(CCaptureDialog& dialog) {
    // Collects each control, other than buttons, whose value differs from its default, as "name
    // value". An empty list means every control is at its default. Results of GetInfo and Get are
    // not checked; zeroed info covers a failed call.
    std::vector<std::string> off;
    IAMCameraControlSet* set = ControlsOf(dialog);
    LONG count = 0;
    set->GetCount(&count);
    for (LONG index = 0; index < count; ++index) {
        CameraControlInfo info {};
        LONG value = 0;
        set->GetInfo(index, &info);
        set->Get(info.id, &value);
        if (info.kind != CameraControl_Button && value != info.defaultValue)
            off.push_back(CString(info.name).ToUtf8() + " " + std::to_string(value));
    }
    set->Release();
    return off;
}

TEST_F(CameraSettingsTest, DefaultsPutsEveryControlBackAndForgetsThemAll) {
    RequireEmulator();
    std::vector<std::string> offAfterDefaults;
    std::vector<std::string> offAtRestart;
    Seen temperature, exposure;
    {
        EmulatedV4l2Cameras emulated(kUvcCamera);
        RunOnce([&](ScriptedUser& user, CCaptureDialog& dialog) {
            user.Command(ID_DEVICE_SETTINGS)
                .MoveSlider(IDD_CAMERA_SETTINGS, RowOf(V4L2_CID_BRIGHTNESS), 20);
            // Each manual control gets its value before exposure is made automatic again. Defaults
            // must then also reset a manual value that sits greyed in the driver.
            SetEveryManualControl(user);
            // Exposure is automatic again: its manual time stays in the driver, greyed.
            user.SelectComboItem(IDD_CAMERA_SETTINGS, RowOf(V4L2_CID_EXPOSURE_AUTO),
                    V4L2_EXPOSURE_APERTURE_PRIORITY)
                .Click(IDD_CAMERA_SETTINGS, IDC_SETTINGS_DEFAULTS)
                .Do([&] {
                    offAfterDefaults = ControlsOffTheirDefaults(dialog);
                    temperature = Look(dialog, V4L2_CID_WHITE_BALANCE_TEMPERATURE, TBM_GETPOS);
                    exposure = Look(dialog, V4L2_CID_EXPOSURE_ABSOLUTE, TBM_GETPOS);
                });
        });
    }
    EXPECT_EQ(offAfterDefaults, std::vector<std::string> {});
    EXPECT_EQ(temperature.position, 4600);
    EXPECT_EQ(exposure.position, 250);
    // After Defaults the file holds no control lines at all, not even default ones.
    EXPECT_EQ(KeptText().find("control 0x"), std::string::npos) << KeptText();
    EmulatedV4l2Cameras emulated(kUvcCamera);
    testing::internal::CaptureStderr();
    RunOnce([&](ScriptedUser& user, CCaptureDialog& dialog) {
        user.Do([&] { offAtRestart = ControlsOffTheirDefaults(dialog); });
    });
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("kept control"), std::string::npos) << errors;
    // After a restart on a fresh camera nothing is off its default, and nothing was warned about.
    EXPECT_EQ(offAtRestart, std::vector<std::string> {});
}

TEST_F(CameraSettingsTest, AManualValueItsAutomaticControlOverridesAgainIsNotKept) {
    RequireEmulator();
    {
        EmulatedV4l2Cameras emulated(kUvcCamera);
        RunOnce([](ScriptedUser& user, CCaptureDialog&) {
            user.Command(ID_DEVICE_SETTINGS)
                .SelectComboItem(
                    IDD_CAMERA_SETTINGS, RowOf(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL)
                .MoveSlider(IDD_CAMERA_SETTINGS, RowOf(V4L2_CID_EXPOSURE_ABSOLUTE), 900)
                .SelectComboItem(IDD_CAMERA_SETTINGS, RowOf(V4L2_CID_EXPOSURE_AUTO),
                    V4L2_EXPOSURE_APERTURE_PRIORITY)
                .MoveSlider(IDD_CAMERA_SETTINGS, RowOf(V4L2_CID_BRIGHTNESS), 20);
        });
    }
    EXPECT_EQ(KeptText().find("control 0x009A0902"), std::string::npos) << KeptText();
    // Brightness is kept with its exact value and newline, while the manual value overridden again
    // leaves no line.
    EXPECT_NE(KeptText().find("control 0x00980900 = 20\n"), std::string::npos) << KeptText();
    EmulatedV4l2Cameras emulated(kUvcCamera);
    testing::internal::CaptureStderr();
    // The run only starts and closes, so the warning check covers what the start-up does with the
    // kept controls.
    RunOnce([](ScriptedUser&, CCaptureDialog&) {});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("kept control"), std::string::npos) << "no warning at each start\n"
                                                              << errors;
}

TEST_F(CameraSettingsTest, ThePanelOfAnUnpluggedCameraIsGreyedUntilANewGraphOfTheCamera) {
    RequireEmulator();
    // The user moves a slider as the camera goes, before anything tells the panel; or the panel
    // is told by the driver.
    for (bool moved : { true, false }) {
        SCOPED_TRACE(moved ? "a slider moved as the camera goes" : "nothing moved");
        // remove returns false, with no exception, when the file is absent.
        std::filesystem::remove(KeptFile()); // the camera starts at its defaults
        EmulatedV4l2Cameras emulated(kUvcCamera);
        ScriptedUser user;
        CCaptureDialog dialog;
        // Whether the rows and Defaults can be used, and what the panel says.
        struct Panel {
            std::vector<bool> enabled;
            std::u16string status;
        };
        auto look = [&dialog](Panel& into) {
            return [&dialog, &into] {
                CCameraSettingsPanel& panel = *dialog.m_settingsPanel;
                into.enabled.clear();
                // Three rows and then the Defaults button give four flags, compared as a whole
                // below.
                for (LONG id : { V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST, V4L2_CID_EXPOSURE_AUTO }) {
                    CWnd* row = panel.GetDlgItem(panel.ControlIdOf(id));
                    into.enabled.push_back(row->IsWindowEnabled() != FALSE);
                }
                into.enabled.push_back(
                    panel.GetDlgItem(IDC_SETTINGS_DEFAULTS)->IsWindowEnabled() != FALSE);
                into.status = std::u16string(panel.GetDlgItemText(IDC_SETTINGS_STATUS));
            };
        };
        Panel before, gone, back;
        Seen contrastBefore, contrastGone;
        std::u16string contrastTextGone;
        LONG contrastBack = -1;
        WaitForFrames(user);
        user.Command(ID_DEVICE_SETTINGS)
            .Do(look(before))
            .Do([&] {
                contrastBefore = Look(dialog, V4L2_CID_CONTRAST, TBM_GETPOS);
                // Unplugging and dragging in one step makes the drag land before the panel learns
                // the camera is gone.
                emulated.Unplug(0);
                if (moved) {
                    DragNow(*dialog.m_settingsPanel,
                        dialog.m_settingsPanel->ControlIdOf(V4L2_CID_CONTRAST), 80);
                }
            })
            .WaitUntil(
                [&dialog] {
                    return std::u16string(
                               dialog.m_settingsPanel->GetDlgItemText(IDC_SETTINGS_STATUS))
                        == kCameraGoneText;
                },
                3000)
            .Do(look(gone))
            .Do([&] {
                CCameraSettingsPanel& panel = *dialog.m_settingsPanel;
                CWnd* slider = panel.GetDlgItem(panel.ControlIdOf(V4L2_CID_CONTRAST));
                contrastGone.position = slider->SendMessage(TBM_GETPOS);
                contrastTextGone = std::u16string(
                    panel.GetDlgItemText(panel.ControlIdOf(V4L2_CID_CONTRAST) + 1));
                // The camera returns, and is chosen again after a Refresh of the device list,
                // which builds a new graph.
                emulated.Replug(0);
            })
            .Command(ID_DEVICE_SELECT)
            .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
            .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, 0)
            .Click(IDD_SELECT_DEVICE, IDOK);
        WaitForFrames(user);
        user.Do(look(back))
            .MoveSlider(IDD_CAMERA_SETTINGS, RowOf(V4L2_CID_CONTRAST), 80)
            .Do([&] {
                IAMCameraControlSet* set = ControlsOf(dialog);
                set->Get(V4L2_CID_CONTRAST, &contrastBack);
                set->Release();
            })
            .PressEscape();
        RunModal(dialog, user);
        EXPECT_TRUE(user.failures().empty()) << user.failures().front();
        // Neither case may report a refusal, not even for the drag made as the camera went.
        for (const std::u16string& text : Texts(user))
            EXPECT_NE(text.rfind(u"The camera refused", 0), 0u) << CString(text).ToUtf8();
        EXPECT_EQ(before.enabled, (std::vector<bool> { true, true, true, true }));
        EXPECT_EQ(before.status, u"");
        EXPECT_EQ(gone.enabled, (std::vector<bool> { false, false, false, false }));
        EXPECT_EQ(gone.status, kCameraGoneText);
        // Ensures the drag's 80 differs from the value held before, so the next check can tell the
        // slider went back.
        ASSERT_NE(contrastBefore.value, 80);
        EXPECT_EQ(contrastGone.position, contrastBefore.value) << "what the camera held last";
        EXPECT_EQ(contrastTextGone, CString::FromUtf8(std::to_string(contrastBefore.value)).str());
        EXPECT_EQ(back.enabled, (std::vector<bool> { true, true, true, true }))
            << "the camera is back";
        EXPECT_EQ(back.status, u"");
        // The move reaches the driver of the new graph, so the panel is usable again.
        EXPECT_EQ(contrastBack, 80);
    }
}

} // namespace
} // namespace camlark::test
