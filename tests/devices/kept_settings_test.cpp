// Kept per camera: the mode chosen in Device › Format comes back after a restart, a replug at
// another port and a switch back, is kept apart for two identical cameras, and a damaged settings
// file or a mode the camera no longer offers never keeps a camera from starting.
#include <QImage>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/mount.h>

#include <linux/videodev2.h>

#include "devices/camera_settings_panel.h"
#include "devices/kept_settings.h"
#include "platform/com/utf8.h"
#include "platform/media/camera_modes.h"
#include "platform/testing/test_clock.h"
#include "platform/testing/v4l2_emulator/emulated_v4l2_cameras.h"
#include "resources/resource.h"
#include "tests/devices/machine_cameras_test.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using platform::testing::EmulatedV4l2Cameras;

// Keys become section names, and a mode keeps its frame rate as written, 29.97. The damaged cases
// are a mode before any section, a missing rate, y in place of x, a rate of 0, a line without =,
// and a binary first line. Each must make the whole file refused.
TEST(KeptSettingsFileTest, ReadsWhatItWritesAndRefusesADamagedFile) {
    const std::map<std::string, KeptMode> modes = {
        { "by-id usb-Camlark_HD_Webcam_SN01-video-index0", { "MJPG", 1920, 1080, 30 } },
        { "virtual Desk Camera", { "YUY2", 640, 480, 29.97 } },
    };
    const std::string text = KeptSettingsText(modes);
    EXPECT_NE(text.find("[virtual Desk Camera]\nmode = YUY2 640x480 29.97\n"), std::string::npos)
        << text;
    const auto back = ParseKeptSettings(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ(KeptModeText(back->at("by-id usb-Camlark_HD_Webcam_SN01-video-index0")),
        "MJPG 1920x1080 30");
    // Comments and blank lines alone are a valid file with nothing kept.
    EXPECT_TRUE(ParseKeptSettings("# nothing kept yet\n\n"));
    EXPECT_TRUE(ParseKeptSettings("[a]\nmode = MJPG 640x480 30\nexposure = 100\n"))
        << "a setting of a later Camlark is passed over";
    for (const char* damaged :
        { "mode = MJPG 640x480 30\n", "[a]\nmode = MJPG 640x480\n", "[a]\nmode = MJPG 640y480 30\n",
            "[a]\nmode = MJPG 640x480 0\n", "[a]\nbroken\n", "\x89PNG\r\n" }) {
        SCOPED_TRACE(damaged);
        EXPECT_FALSE(ParseKeptSettings(damaged));
    }
}

// Controls follow the mode in a camera's section, and a camera can have controls without a mode.
// ParseKeptSettings therefore returns one camera here and ParseKeptControls returns two. A control
// value that is not a number, an id that is not hex, a value too large for a LONG, or an empty
// value refuses the whole text.
TEST(KeptSettingsFileTest, KeepsTheChangedControlsBesideTheMode) {
    const std::map<std::string, KeptMode> modes
        = { { "virtual Desk Camera", { "YUY2", 640, 480, 30 } } };
    const std::map<std::string, KeptControls> controls = {
        { "virtual Desk Camera", { { 0x00980900, -40 }, { 0x00980914, 1 } } },
        { "virtual Door Camera", { { 0x009A0901, 1 } } },
    };
    const std::string text = KeptSettingsText(modes, controls);
    EXPECT_NE(text.find("[virtual Desk Camera]\nmode = YUY2 640x480 30\ncontrol 0x00980900 = -40\n"
                        "control 0x00980914 = 1\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("[virtual Door Camera]\ncontrol 0x009A0901 = 1\n"), std::string::npos)
        << text;
    EXPECT_EQ(ParseKeptControls(text), std::optional(controls));
    ASSERT_TRUE(ParseKeptSettings(text)) << "the modes read past the controls";
    EXPECT_EQ(ParseKeptSettings(text)->size(), 1u);
    for (const char* damaged : { "[a]\ncontrol 0x00980900 = bright\n", "[a]\ncontrol x = 1\n",
             "[a]\ncontrol 0x00980900 = 99999999999\n", "[a]\ncontrol 0x00980900 =\n" }) {
        SCOPED_TRACE(damaged);
        EXPECT_FALSE(ParseKeptControls(damaged));
    }
}

class KeptSettingsTest : public MachineCamerasTest {
protected:
    void SetUp() override {
        MachineCamerasTest::SetUp();
        // Relies on the base fixture having set XDG_CONFIG_HOME, so the path matches where the
        // program keeps camera settings.
        settingsFile_ = fs::path(std::getenv("XDG_CONFIG_HOME")) / "camlark" / "cameras.conf";
    }
    // The program ends and starts again: nothing of the old run is left but the settings file.
    static void Restart() { platform::media::ForgetChosenModes(); }
    // index counts rows in Device › Format's list, in the order the camera offers its modes.
    static ScriptedUser& ChooseMode(ScriptedUser& user, int index) {
        return user.Command(ID_DEVICE_FORMAT)
            .SelectListItem(IDD_FORMAT, IDC_FORMAT_LIST, index)
            .Click(IDD_FORMAT, IDOK);
    }
    // index counts cameras in Device › Select's list, 0 being the first.
    static ScriptedUser& ChooseCamera(ScriptedUser& user, int index) {
        return user.Command(ID_DEVICE_SELECT)
            .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, index)
            .Click(IDD_SELECT_DEVICE, IDOK);
    }
    // Runs the program once with the steps `script` adds after the first frames, and gives back
    // the window's outer size at the end, the first time the picture came.
    std::pair<int, int> Run(const std::function<void(ScriptedUser&, CCaptureDialog&)>& script,
        std::vector<std::u16string>* told = nullptr) {
        ScriptedUser user;
        CCaptureDialog dialog;
        platform::testing::WindowFacts facts;
        // Frames are awaited before the script so it acts on a running camera, and again after it
        // so the last change has taken effect before the size is read.
        WaitForFrames(user);
        script(user, dialog);
        WaitForFrames(user);
        user.Do([&] { facts = platform::testing::GetWindowFacts(dialog.m_hWnd); }).PressEscape();
        RunModal(dialog, user);
        // Messages are handed back when told is given; otherwise any message box fails the run.
        if (told)
            *told = Texts(user);
        else
            EXPECT_TRUE(user.messageBoxes().empty());
        return { facts.width, facts.height };
    }
    std::string SettingsText() const {
        std::ifstream file(settingsFile_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    void WriteSettings(const std::string& text) const {
        fs::create_directories(settingsFile_.parent_path());
        std::ofstream(settingsFile_) << text;
    }

    fs::path settingsFile_;
};

const auto kNothing = [](ScriptedUser&, CCaptureDialog&) {};

// The Desk Camera offers YUYV 320x240 first and MJPG 640x360 second, so row 1 picks MJPG and the
// window grows to 640x360. The mode must come back after a restart and after switching to the Door
// Camera and back.
TEST_F(KeptSettingsTest, TheChosenModeComesBackAfterARestartAndASwitchBack) {
    setenv("CAMLARK_VIRTUAL_CAMERAS",
        "name=Desk Camera,modes=YUYV:320x240@30,MJPG:640x360@30;name=Door Camera,size=160x120", 1);
    EXPECT_EQ(
        Run([](ScriptedUser& user, CCaptureDialog&) { ChooseMode(user, 1); }), ShownSize(640, 360));
    EXPECT_NE(
        SettingsText().find("[virtual Desk Camera]\nmode = MJPG 640x360 30\n"), std::string::npos)
        << SettingsText();
    Restart();
    EXPECT_EQ(Run(kNothing), ShownSize(640, 360)) << "after a restart";
    Restart();
    EXPECT_EQ(Run([](ScriptedUser& user, CCaptureDialog&) {
        ChooseCamera(user, 1);
        WaitForFrames(user);
        ChooseCamera(user, 0);
    }),
        ShownSize(640, 360))
        << "after switching to another camera and back";
}

// The mjpeg rows are 30 then 15 fps after the YUYV row, so row 2 is MJPG 1280x720 at 15 fps, which
// the file shows. The key uses the by-id link, which stays the same when the camera is plugged in
// elsewhere.
TEST_F(KeptSettingsTest, ACameraKnownByItsByIdNameGetsItsModeBackAtAnotherPort) {
    RequireEmulator();
    {
        EmulatedV4l2Cameras emulated(
            "card=Camlark HD Webcam,by-id=usb-Camlark_HD_Webcam_SN01,serial=SN01,"
            "bus=usb-0000:00:14.0-1,yuyv=640x480@30,mjpeg=1280x720@30/15");
        EXPECT_EQ(Run([](ScriptedUser& user, CCaptureDialog&) { ChooseMode(user, 2); }),
            ShownSize(1280, 720));
    }
    EXPECT_NE(SettingsText().find("[by-id usb-Camlark_HD_Webcam_SN01-video-index0]\n"
                                  "mode = MJPG 1280x720 15\n"),
        std::string::npos)
        << SettingsText();
    Restart();
    // Unplugged, and plugged in again at another port: a new bus and a new by-path name.
    EmulatedV4l2Cameras replugged(
        "card=Camlark HD Webcam,by-id=usb-Camlark_HD_Webcam_SN01,serial=SN01,"
        "bus=usb-0000:00:14.0-4,by-path=pci-0000:00:14.0-usb-0:4:1.0,"
        "yuyv=640x480@30,mjpeg=1280x720@30/15");
    std::vector<std::u16string> told;
    // The properties command shows one message, which must name MJPEG at 15 fps after the replug.
    EXPECT_EQ(
        Run([](ScriptedUser& user, CCaptureDialog&) { user.Command(ID_DEVICE_PROPERTIES); }, &told),
        ShownSize(1280, 720));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(u"\nFormat: MJPEG\nFrame Rate: 15 fps"), std::u16string::npos)
        << platform::Utf16ToUtf8(told[0]);
}

// Without serials the two cameras are keyed by bus, as the section name shows. Only the first
// camera's mode is changed to MJPG 1280x720, so the second shows its own 640x480. The second bus
// (14.0-2) never appears in the file.
TEST_F(KeptSettingsTest, TwoIdenticalCamerasWithoutSerialsKeepTheirOwnModes) {
    RequireEmulator();
    EmulatedV4l2Cameras emulated("card=Camlark Twin Webcam,yuyv=640x480@30,mjpeg=1280x720@30;"
                                 "card=Camlark Twin Webcam,yuyv=640x480@30,mjpeg=1280x720@30");
    EXPECT_EQ(Run([](ScriptedUser& user, CCaptureDialog&) {
        ChooseMode(user, 1);
        WaitForFrames(user);
        ChooseCamera(user, 1);
    }),
        ShownSize(640, 480))
        << "the second camera has a mode of its own";
    Restart();
    EXPECT_EQ(Run(kNothing), ShownSize(1280, 720)) << "the first camera";
    EXPECT_NE(SettingsText().find("[v4l2 uvcvideo usb-0000:00:14.0-1 Camlark Twin Webcam]"),
        std::string::npos)
        << SettingsText();
    EXPECT_EQ(SettingsText().find("usb-0000:00:14.0-2"), std::string::npos) << SettingsText();
}

// The damaged file makes the camera start in its own first mode, 320x240, with one message naming
// both paths. The file is renamed to .damaged with its bytes kept, and nothing is left at the
// settings path.
TEST_F(KeptSettingsTest, ADamagedFileIsSetAsideAndToldOnce) {
    setenv("CAMLARK_VIRTUAL_CAMERAS", "name=Desk Camera,modes=YUYV:320x240@30,MJPG:640x360@30", 1);
    const std::string damaged = "[virtual Desk Camera]\nmode = MJPG 640x\x01\n";
    WriteSettings(damaged);
    std::vector<std::u16string> told;
    EXPECT_EQ(Run(kNothing, &told), ShownSize(320, 240)) << "the camera's own mode";
    const std::string path = settingsFile_.string();
    EXPECT_EQ(told,
        (std::vector<std::u16string> { platform::Utf8ToUtf16("The kept camera settings in " + path
            + " could not be read. The file was set aside as " + path
            + ".damaged. The cameras start with their own settings.") }));
    std::ifstream aside(path + ".damaged");
    std::stringstream kept;
    kept << aside.rdbuf();
    EXPECT_EQ(kept.str(), damaged) << "set aside, not deleted";
    EXPECT_FALSE(fs::exists(settingsFile_));
    Restart();
    // This Run gives no told vector, so any further message would fail it. The new choice creates
    // a fresh settings file.
    EXPECT_EQ(
        Run([](ScriptedUser& user, CCaptureDialog&) { ChooseMode(user, 1); }), ShownSize(640, 360))
        << "told once; a new file is written";
    EXPECT_NE(SettingsText().find("mode = MJPG 640x360 30"), std::string::npos);
}

// MJPG 1920x1080 is not offered, so the camera starts in its first mode and one line on standard
// error names the kept mode, the camera and the reason.
TEST_F(KeptSettingsTest, AModeTheCameraNoLongerOffersIsSkippedWithALineOnStandardError) {
    setenv("CAMLARK_VIRTUAL_CAMERAS", "name=Desk Camera,modes=YUYV:320x240@30,MJPG:640x360@30", 1);
    WriteSettings("[virtual Desk Camera]\nmode = MJPG 1920x1080 30\n");
    testing::internal::CaptureStderr();
    const std::pair<int, int> size = Run(kNothing);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(size, ShownSize(320, 240));
    EXPECT_NE(errors.find("camlark: the kept mode MJPG 1920x1080 30 of camera \"virtual Desk "
                          "Camera\" is skipped: the camera does not offer it\n"),
        std::string::npos)
        << errors;
}

// Gives -1000 when the device filter has no IAMCameraControlSet. Release balances the reference
// that QueryInterface added.
LONG ControlValue(CCaptureDialog& dialog, LONG id) {
    IAMCameraControlSet* set = nullptr;
    LONG value = -1000;
    if (dialog.m_deviceFilter->QueryInterface(
            IID_IAMCameraControlSet, reinterpret_cast<void**>(&set))
        == S_OK) {
        set->Get(id, &value);
        set->Release();
    }
    return value;
}

// Row 0 is moved to 60 and row 3 (Horizontal Flip) is clicked on. Only these two controls are
// written, and nothing is written for the Door Camera. After a restart both values return. After a
// switch the Door brightness is 0 and the Desk brightness is back at 60. Defaults then removes
// every control line.
TEST_F(KeptSettingsTest, AControlChangedInThePanelComesBackAfterARestartAndASwitchBack) {
    setenv("CAMLARK_VIRTUAL_CAMERAS",
        "name=Desk Camera,pattern=smpte,size=320x240;name=Door Camera,size=160x120", 1);
    // The virtual camera's rows: Brightness, Contrast, Saturation, Horizontal Flip, Colour Effect.
    Run([](ScriptedUser& user, CCaptureDialog&) {
        user.Command(ID_DEVICE_SETTINGS)
            .MoveSlider(IDD_CAMERA_SETTINGS, SettingsControlId(0), 60)
            .Click(IDD_CAMERA_SETTINGS, SettingsControlId(3));
    });
    EXPECT_NE(SettingsText().find(
                  "[virtual Desk Camera]\ncontrol 0x00980900 = 60\ncontrol 0x00980914 = 1\n"),
        std::string::npos)
        << SettingsText();
    EXPECT_EQ(SettingsText().find("Door Camera"), std::string::npos) << "nothing changed there";
    Restart();
    LONG brightness = 0, flip = 0, afterSwitch = 0, door = 0;
    Run([&](ScriptedUser& user, CCaptureDialog& dialog) {
        user.Do([&] {
            brightness = ControlValue(dialog, V4L2_CID_BRIGHTNESS);
            flip = ControlValue(dialog, V4L2_CID_HFLIP);
        });
    });
    EXPECT_EQ(brightness, 60) << "after a restart";
    EXPECT_EQ(flip, 1);
    Restart();
    Run([&](ScriptedUser& user, CCaptureDialog& dialog) {
        ChooseCamera(user, 1);
        WaitForFrames(user);
        user.Do([&] { door = ControlValue(dialog, V4L2_CID_BRIGHTNESS); });
        ChooseCamera(user, 0);
        WaitForFrames(user);
        user.Do([&] { afterSwitch = ControlValue(dialog, V4L2_CID_BRIGHTNESS); });
        // Defaults forgets what was kept.
        user.Command(ID_DEVICE_SETTINGS).Click(IDD_CAMERA_SETTINGS, IDC_SETTINGS_DEFAULTS);
    });
    EXPECT_EQ(door, 0) << "the other camera keeps its own";
    EXPECT_EQ(afterSwitch, 60) << "after switching to another camera and back";
    EXPECT_EQ(SettingsText().find("control 0x"), std::string::npos) << SettingsText();
}

// 0x009A0999 is not one of the camera's controls and is skipped with a line. Saturation 500 is
// refused by the camera with its reason appended. Brightness 30 between them is still applied.
TEST_F(KeptSettingsTest, AControlTheCameraNoLongerHasIsSkippedAndTheRestApplied) {
    setenv("CAMLARK_VIRTUAL_CAMERAS", "name=Desk Camera,pattern=smpte,size=320x240", 1);
    WriteSettings("[virtual Desk Camera]\ncontrol 0x009A0999 = 5\ncontrol 0x00980900 = 30\n"
                  "control 0x00980902 = 500\n");
    testing::internal::CaptureStderr();
    LONG brightness = 0;
    Run([&](ScriptedUser& user, CCaptureDialog& dialog) {
        user.Do([&] { brightness = ControlValue(dialog, V4L2_CID_BRIGHTNESS); });
    });
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(brightness, 30);
    EXPECT_NE(errors.find("camlark: the kept control 0x009A0999 = 5 of camera \"virtual Desk "
                          "Camera\" is skipped: the camera does not have it\n"),
        std::string::npos)
        << errors;
    EXPECT_NE(errors.find("camlark: the kept control 0x00980902 = 500 of camera \"virtual Desk "
                          "Camera\" is skipped: the camera refused it: "),
        std::string::npos)
        << errors;
}

// The emulated UVC camera's rows: Brightness first, Auto Exposure the ninth, Exposure Time the
// tenth.
constexpr size_t kBrightnessRow = 0, kAutoExposureRow = 8, kExposureTimeRow = 9;

// Row 1 is MJPG 1280x720. Brightness 20, manual auto exposure and exposure time 500 must all
// return on a new bus and by-path, since the by-id name is the same.
TEST_F(KeptSettingsTest, AV4l2CamerasControlsComeBackAfterAReplugAtAnotherPort) {
    RequireEmulator();
    const std::string camera
        = "card=Camlark HD Webcam,by-id=usb-Camlark_HD_Webcam_SN01,serial=SN01,"
          "yuyv=640x480@30,mjpeg=1280x720@30";
    {
        EmulatedV4l2Cameras emulated(camera + ",bus=usb-0000:00:14.0-1");
        Run([](ScriptedUser& user, CCaptureDialog&) {
            ChooseMode(user, 1);
            WaitForFrames(user);
            user.Command(ID_DEVICE_SETTINGS)
                .MoveSlider(IDD_CAMERA_SETTINGS, SettingsControlId(kBrightnessRow), 20)
                .SelectComboItem(
                    IDD_CAMERA_SETTINGS, SettingsControlId(kAutoExposureRow), V4L2_EXPOSURE_MANUAL)
                .MoveSlider(IDD_CAMERA_SETTINGS, SettingsControlId(kExposureTimeRow), 500);
        });
    }
    Restart();
    // Unplugged, and plugged in again at another port: the camera starts at its defaults.
    EmulatedV4l2Cameras replugged(
        camera + ",bus=usb-0000:00:14.0-4,by-path=pci-0000:00:14.0-usb-0:4:1.0");
    LONG brightness = 0, exposureAuto = 0, exposureTime = 0;
    const std::pair<int, int> size = Run([&](ScriptedUser& user, CCaptureDialog& dialog) {
        user.Do([&] {
            brightness = ControlValue(dialog, V4L2_CID_BRIGHTNESS);
            exposureAuto = ControlValue(dialog, V4L2_CID_EXPOSURE_AUTO);
            exposureTime = ControlValue(dialog, V4L2_CID_EXPOSURE_ABSOLUTE);
        });
    });
    EXPECT_EQ(size, ShownSize(1280, 720));
    EXPECT_EQ(brightness, 20);
    EXPECT_EQ(exposureAuto, V4L2_EXPOSURE_MANUAL);
    // The exposure time only sticks if it is applied after manual auto exposure, so kept controls
    // must be applied in an order that allows it.
    EXPECT_EQ(exposureTime, 500) << "set after the manual exposure that lets it be set";
}

// With mjpeg=none each camera offers one mode. Brightness -30 and 40 must each return to the right
// camera and be written under sections keyed by buses 14.0-1 and 14.0-2.
TEST_F(KeptSettingsTest, TwoIdenticalCamerasWithoutSerialsKeepTheirOwnControls) {
    RequireEmulator();
    EmulatedV4l2Cameras emulated("card=Camlark Twin Webcam,yuyv=640x480@30,mjpeg=none;"
                                 "card=Camlark Twin Webcam,yuyv=640x480@30,mjpeg=none");
    Run([](ScriptedUser& user, CCaptureDialog&) {
        user.Command(ID_DEVICE_SETTINGS)
            .MoveSlider(IDD_CAMERA_SETTINGS, SettingsControlId(kBrightnessRow), -30);
        ChooseCamera(user, 1);
        WaitForFrames(user);
        user.Command(ID_DEVICE_SETTINGS)
            .MoveSlider(IDD_CAMERA_SETTINGS, SettingsControlId(kBrightnessRow), 40);
    });
    Restart();
    EmulatedV4l2Cameras afresh("card=Camlark Twin Webcam,yuyv=640x480@30,mjpeg=none;"
                               "card=Camlark Twin Webcam,yuyv=640x480@30,mjpeg=none");
    LONG first = 0, second = 0;
    Run([&](ScriptedUser& user, CCaptureDialog& dialog) {
        user.Do([&] { first = ControlValue(dialog, V4L2_CID_BRIGHTNESS); });
        ChooseCamera(user, 1);
        WaitForFrames(user);
        user.Do([&] { second = ControlValue(dialog, V4L2_CID_BRIGHTNESS); });
    });
    EXPECT_EQ(first, -30);
    EXPECT_EQ(second, 40);
    EXPECT_NE(SettingsText().find("[v4l2 uvcvideo usb-0000:00:14.0-1 Camlark Twin Webcam]\n"
                                  "control 0x00980900 = -30\n"),
        std::string::npos)
        << SettingsText();
    EXPECT_NE(SettingsText().find("[v4l2 uvcvideo usb-0000:00:14.0-2 Camlark Twin Webcam]\n"
                                  "control 0x00980900 = 40\n"),
        std::string::npos)
        << SettingsText();
}

// The settings folder as a file system of its own, made read-only once `text` is written in it as
// the settings file (nothing when empty): a folder even root cannot write.
class ReadOnlyFolder {
public:
    // A tmpfs of 65536 bytes is mounted over the settings folder, the text is written into it when
    // not empty, and the folder is remounted read-only. Without the right privilege the mount
    // fails, and both flags stay false.
    ReadOnlyFolder(const fs::path& file, const std::string& text) : folder_(file.parent_path()) {
        fs::create_directories(folder_);
        mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=65536") == 0;
        if (!mounted_)
            return;
        if (!text.empty())
            std::ofstream(file) << text;
        readOnly_ = mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Unmounting drops the tmpfs and its contents, and shows whatever the folder held before.
    ~ReadOnlyFolder() {
        if (mounted_)
            umount(folder_.c_str());
    }
    bool IsReadOnly() const { return readOnly_; }

private:
    fs::path folder_;
    bool mounted_ = false;
    bool readOnly_ = false;
};

// Neither XDG_CONFIG_HOME nor HOME is set while it lives.
class NoConfigFolder {
public:
    // Only names that had a value are saved, so the destructor puts back only those and leaves the
    // others unset.
    NoConfigFolder() {
        for (const char* name : { "XDG_CONFIG_HOME", "HOME" }) {
            if (const char* value = std::getenv(name))
                old_.emplace_back(name, value);
            unsetenv(name);
        }
    }
    ~NoConfigFolder() {
        for (const auto& [name, value] : old_)
            setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> old_;
};

constexpr const char16_t* kNoConfigFolder
    = u"The camera settings cannot be kept: neither XDG_CONFIG_HOME nor HOME names a folder.";

// Both the V4L2 name YUYV and the older YUY2, written by hand, must select 640x360 at 10 fps with
// nothing on standard error. Choosing row 0 afterwards rewrites the file so that it begins with
// the V4L2 name.
TEST_F(KeptSettingsTest, AModeWrittenByHandInV4l2sNamesOrTheOldOnesIsTaken) {
    setenv("CAMLARK_VIRTUAL_CAMERAS",
        "name=Desk Camera,modes=YUYV:320x240@30,YUYV:640x360@10,MJPG:640x360@30", 1);
    for (const char* mode : { "YUYV 640x360 10", "YUY2 640x360 10" }) {
        SCOPED_TRACE(mode);
        WriteSettings(std::string("[virtual Desk Camera]\nmode = ") + mode + "\n");
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(kNothing), ShownSize(640, 360));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        Restart();
    }
    Run([](ScriptedUser& user, CCaptureDialog&) { ChooseMode(user, 0); });
    EXPECT_EQ(SettingsText().find("[virtual Desk Camera]\nmode = YUYV 320x240 30\n"), 0u)
        << SettingsText();
}

// Three causes in turn: a file where the folder should be gives "Not a directory", no config
// variables gives kNoConfigFolder, and a read-only mount gives "Read-only file system". Each run
// changes the mode twice and must show exactly one message, and told is replaced on every run.
TEST_F(KeptSettingsTest, SettingsThatCannotBeKeptAreToldOnceWithThePathAndTheReason) {
    setenv("CAMLARK_VIRTUAL_CAMERAS", "name=Desk Camera,modes=YUYV:320x240@30,MJPG:640x360@30", 1);
    const std::string path = settingsFile_.string();
    // Two changes: the second finds the same fault and says nothing more.
    const auto changeTwice = [](ScriptedUser& user, CCaptureDialog&) {
        ChooseMode(user, 1);
        WaitForFrames(user);
        ChooseMode(user, 0);
    };
    std::vector<std::u16string> told;
    // The settings folder's place is taken by a file.
    fs::create_directories(settingsFile_.parent_path().parent_path());
    // A file is written at the camlark folder's own path, so creating the settings file under it
    // fails.
    std::ofstream(settingsFile_.parent_path()) << "not a folder\n";
    Run(changeTwice, &told);
    EXPECT_EQ(told,
        (std::vector<std::u16string> { platform::Utf8ToUtf16(
            "The camera settings could not be kept in " + path + ": Not a directory.") }));
    Restart();
    {
        const NoConfigFolder unset;
        Run(changeTwice, &told);
    }
    EXPECT_EQ(told, std::vector<std::u16string> { kNoConfigFolder });
    Restart();
    // The file in the folder's place is removed so that ReadOnlyFolder can create the folder and
    // mount over it.
    fs::remove(settingsFile_.parent_path());
    ReadOnlyFolder folder(settingsFile_, "");
    if (!folder.IsReadOnly())
        GTEST_SKIP() << "mounting a read-only folder needs root";
    Run(changeTwice, &told);
    EXPECT_EQ(told,
        (std::vector<std::u16string> { platform::Utf8ToUtf16("The camera settings could not be "
                                                             "kept in "
            + path + ": Read-only file system.") }));
}

// The name holds brackets and quotes, so its section is written quoted with escaped quotes, and
// the mode must still be found after a restart.
TEST_F(KeptSettingsTest, ACameraWhoseNameHoldsBracketsAndQuotesGetsItsModeBack) {
    setenv("CAMLARK_VIRTUAL_CAMERAS",
        "name=Desk [2] \"Camera\",modes=YUYV:320x240@30,MJPG:640x360@30", 1);
    EXPECT_EQ(
        Run([](ScriptedUser& user, CCaptureDialog&) { ChooseMode(user, 1); }), ShownSize(640, 360));
    EXPECT_NE(
        SettingsText().find("[\"virtual Desk [2] \\\"Camera\\\"\"]\nmode = MJPG 640x360 30\n"),
        std::string::npos)
        << SettingsText();
    Restart();
    EXPECT_EQ(Run(kNothing), ShownSize(640, 360)) << "after a restart";
}

TEST_F(KeptSettingsTest, ThePanelTellsOnceInTheWindowThatItsChangesCannotBeKept) {
    setenv("CAMLARK_VIRTUAL_CAMERAS", "name=Desk Camera,pattern=smpte,size=320x240", 1);
    const NoConfigFolder unset;
    std::vector<std::u16string> told;
    // Each change is saved a moment after it; the second finds the same fault.
    Run(
        [](ScriptedUser& user, CCaptureDialog&) {
            // Each Wait of 1500 ms lets the save after the slider move run before the next step.
            // The two saves hit the same cause, yet only one message appears.
            user.Command(ID_DEVICE_SETTINGS)
                .MoveSlider(IDD_CAMERA_SETTINGS, SettingsControlId(0), 60)
                .Wait(1500)
                .MoveSlider(IDD_CAMERA_SETTINGS, SettingsControlId(0), 70)
                .Wait(1500);
        },
        &told);
    EXPECT_EQ(told, std::vector<std::u16string> { kNoConfigFolder });
}

// The names .damaged, .damaged-2 ... .damaged-99 beside the settings file, each with a file.
void TakeSetAsideNames(const fs::path& file) {
    for (int number = 1; number <= 99; ++number) {
        // Number 1 makes ".damaged" and the others ".damaged-2" to ".damaged-99", so every
        // numbered name is taken.
        std::ofstream(
            file.string() + ".damaged" + (number == 1 ? "" : "-" + std::to_string(number)))
            << "earlier " << number << "\n";
    }
}

// Formats the local time as year, month and day, a dash, then hour, minute and second, the form
// the set-aside name is expected to carry.
std::string StampOf(time_t when) {
    std::tm local {};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

// With .damaged through .damaged-99 all taken, the damaged file must be set aside under a name
// stamped with the fixed clock time. The earlier files stay untouched, and the new choice is kept
// in a fresh file.
TEST_F(KeptSettingsTest, ADamagedFileIsSetAsideUnderATimeStampWhenTheNumberedNamesAreTaken) {
    setenv("CAMLARK_VIRTUAL_CAMERAS", "name=Desk Camera,modes=YUYV:320x240@30,MJPG:640x360@30", 1);
    const std::string damaged = "[virtual Desk Camera]\nmode = MJPG 640x\n";
    WriteSettings(damaged);
    TakeSetAsideNames(settingsFile_);
    constexpr time_t kWhen = 1797551412;
    platform::testing::SetClock(kWhen);
    std::vector<std::u16string> told;
    Run([](ScriptedUser& user, CCaptureDialog&) { ChooseMode(user, 1); }, &told);
    // The clock is put back right after the run, so later tests see real time.
    platform::testing::ResetClock();
    const std::string path = settingsFile_.string();
    const std::string aside = path + ".damaged-" + StampOf(kWhen);
    EXPECT_EQ(told,
        (std::vector<std::u16string> { platform::Utf8ToUtf16("The kept camera settings in " + path
            + " could not be read. The file was set aside as " + aside
            + ". The cameras start with their own settings.") }));
    std::ifstream file(aside);
    std::stringstream kept;
    kept << file.rdbuf();
    EXPECT_EQ(kept.str(), damaged);
    EXPECT_NE(SettingsText().find("mode = MJPG 640x360 30"), std::string::npos) << SettingsText();
    std::ifstream last(path + ".damaged-99");
    std::string line;
    std::getline(last, line);
    EXPECT_EQ(line, "earlier 99");
}

// The damaged file sits in a read-only mount, so it cannot be renamed. It is left unchanged and
// the message says why. The mode can still be chosen in the window, but it is not written to the
// file.
TEST_F(KeptSettingsTest, ADamagedFileThatCannotBeSetAsideIsLeftAloneAndToldInTheWindow) {
    setenv("CAMLARK_VIRTUAL_CAMERAS", "name=Desk Camera,modes=YUYV:320x240@30,MJPG:640x360@30", 1);
    const std::string damaged = "[virtual Desk Camera]\nmode = MJPG 640x\n";
    ReadOnlyFolder folder(settingsFile_, damaged);
    if (!folder.IsReadOnly())
        GTEST_SKIP() << "mounting a read-only folder needs root";
    std::vector<std::u16string> told;
    EXPECT_EQ(Run([](ScriptedUser& user, CCaptureDialog&) { ChooseMode(user, 1); }, &told),
        ShownSize(640, 360));
    EXPECT_EQ(told,
        (std::vector<std::u16string> { platform::Utf8ToUtf16("The kept camera settings in "
            + settingsFile_.string()
            + " could not be read, and the file could not be set aside: Read-only file system. It "
              "is left as it is, and nothing is kept in it until it is mended or moved. The "
              "cameras start with their own settings.") }));
    EXPECT_EQ(SettingsText(), damaged);
}

// In the first run only the first camera has the by-id link, yet the file names no by-id key. Both
// cameras are keyed by bus, so when the link moves to the second camera, each keeps its own mode.
TEST_F(KeptSettingsTest, TwoIdenticalCamerasSharingOneByIdLinkAreToldApartByTheirBus) {
    RequireEmulator();
    // No serial: udev gives both the one link usb-Camlark_Twin_Webcam-video-index0.
    const std::string twin = "card=Camlark Twin Webcam,yuyv=640x480@30,mjpeg=1280x720@30";
    {
        EmulatedV4l2Cameras emulated(twin + ",by-id=usb-Camlark_Twin_Webcam;" + twin);
        EXPECT_EQ(Run([](ScriptedUser& user, CCaptureDialog&) {
            ChooseMode(user, 1);
            WaitForFrames(user);
            ChooseCamera(user, 1);
        }),
            ShownSize(640, 480))
            << "the second camera has a mode of its own";
    }
    EXPECT_EQ(SettingsText().find("by-id"), std::string::npos) << SettingsText();
    Restart();
    // The link has moved to the second camera.
    EmulatedV4l2Cameras moved(twin + ";" + twin + ",by-id=usb-Camlark_Twin_Webcam");
    std::pair<int, int> second;
    EXPECT_EQ(Run([&](ScriptedUser& user, CCaptureDialog& dialog) {
        ChooseCamera(user, 1);
        WaitForFrames(user);
        user.Do([&] {
            const platform::testing::WindowFacts facts
                = platform::testing::GetWindowFacts(dialog.m_hWnd);
            second = { facts.width, facts.height };
        });
        ChooseCamera(user, 0);
    }),
        ShownSize(1280, 720))
        << "the first camera keeps its mode";
    EXPECT_EQ(second, ShownSize(640, 480)) << "the second keeps its own";
    EXPECT_NE(SettingsText().find("[v4l2 uvcvideo usb-0000:00:14.0-1 Camlark Twin Webcam]\n"
                                  "mode = MJPG 1280x720 30\n"),
        std::string::npos)
        << SettingsText();
}

} // namespace
} // namespace camlark::test
