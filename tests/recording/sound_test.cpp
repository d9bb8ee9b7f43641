// The take's sound: the camera's microphone recorded with the picture into the AVI file, read
// back by ffprobe and ffmpeg.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/com/utf8.h"
#include "resources/resource.h"
#include "tests/support/avi_probe.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using platform::testing::FailLiveMicrophone;
using platform::testing::VirtualMicrophone;

// A camera given this device path and a microphone whose bus is kCameraUsbInterface make that
// microphone the camera's own; a microphone on any other bus is not.
constexpr const char* kCameraPath = "/dev/v4l/by-path/pci-0000:00:14.0-usb-0:2:1.0-video-index0";
constexpr const char* kCameraUsbInterface = "pci-0000:00:14.0-usb-0:2:1.3";

// What ffprobe reads of a file's sound stream; rate 0 when it has none.
struct ProbedSound {
    std::string codec;
    int rate = 0;
    int channels = 0;
    double seconds = 0; // the samples ffmpeg decodes, in seconds
};

// Asks ffprobe for the codec, rate and channels of the first sound stream, one key=value per line;
// when there is such a stream, ffmpeg then decodes it to measure its length.
ProbedSound ProbeSound(const fs::path& file) {
    std::istringstream fields(CommandOutput("ffprobe -v error -select_streams a:0 -show_entries "
                                            "stream=codec_name,sample_rate,channels -of "
                                            "default=nw=1 '"
        + file.string() + "'"));
    ProbedSound sound;
    for (std::string line; std::getline(fields, line);) {
        // A line with no '=' gets npos, so key becomes the whole line, matches no field and is
        // ignored.
        const size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "codec_name")
            sound.codec = value;
        else if (key == "sample_rate")
            sound.rate = std::atoi(value.c_str());
        else if (key == "channels")
            sound.channels = std::atoi(value.c_str());
    }
    // Both must be nonzero, which also keeps the division below from being by zero; without a
    // sound stream, seconds stays 0.
    if (sound.rate && sound.channels) {
        const std::string samples = CommandOutput(
            "ffmpeg -v error -i '" + file.string() + "' -map 0:a -f s16le -acodec pcm_s16le -");
        // Each sample takes 2 bytes per channel: 1.5 s at 32000 Hz mono is 96000 bytes, and 96000
        // / (2 × 1 × 32000) = 1.5.
        sound.seconds = double(samples.size()) / (2.0 * sound.channels * sound.rate);
    }
    return sound;
}

// How long the picture of `file` lasts, from the frames ffprobe counts.
double PictureSeconds(const fs::path& file, int fps) {
    // For example, 45 frames at 30 fps give 1.5 s.
    return double(platform::testing::ProbeVideo(file).frames) / fps;
}

// Sets only name, rate and channels; the bus, the default mark and the rest keep their defaults.
VirtualMicrophone Microphone(const std::string& name, int rate, int channels) {
    VirtualMicrophone mic;
    mic.name = name;
    mic.rate = rate;
    mic.channels = channels;
    return mic;
}

class SoundTest : public CamlarkTest {
protected:
    // Records `ms` of the one camera `camera` with `microphones` present; the file's path.
    fs::path Record(VirtualCamera camera, std::vector<VirtualMicrophone> microphones, int ms,
        ScriptedUser& user, const std::string& name = "take") {
        // Cameras and microphones are set before the dialog is made; the returned path is built
        // from name alone, whether or not a file was saved.
        UseCameras({ std::move(camera) });
        platform::testing::SetVirtualMicrophones(std::move(microphones));
        CCaptureDialog dialog;
        WaitForFrames(user);
        user.Command(ID_CAPTURE_START).Wait(ms).AnswerSaveDialog(PathOf(name));
        user.Command(ID_CAPTURE_STOP).PressEscape();
        RunModal(dialog, user);
        return folder_ / (name + ".avi");
    }
};

TEST_F(SoundTest, RecordsTheCamerasOwnMicrophoneElseTheDesktopsDefaultElseNone) {
    // own is on the camera's bus, desk is the desktop default and other is neither; each has its
    // own rate, so the take's rate tells which one was used.
    VirtualMicrophone own = Microphone("Webcam Microphone", 32000, 1);
    own.bus = kCameraUsbInterface;
    VirtualMicrophone desk = Microphone("Desk Microphone", 44100, 2);
    desk.isDefault = true;
    VirtualMicrophone other = Microphone("Other Microphone", 16000, 1);
    other.bus = "pci-0000:00:14.0-usb-0:3:1.0";
    struct Case {
        const char* what;
        std::vector<VirtualMicrophone> microphones;
        int rate;
        int channels;
    } cases[] = {
        { "own beside the default", { desk, other, own }, 32000, 1 },
        { "the default without an own", { other, desk }, 44100, 2 },
        { "neither", { other }, 0, 0 },
    };
    // The own microphone wins even when listed last, after the default; without it the default is
    // used; with only other, the take has no sound stream.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        VirtualCamera camera = Camera("Webcam", "blue");
        camera.devicePath = kCameraPath;
        ScriptedUser user;
        // The case's text doubles as the file's name.
        fs::path file = Record(camera, row.microphones, 1500, user, row.what);
        EXPECT_TRUE(Texts(user).empty());
        ProbedSound sound = ProbeSound(file);
        EXPECT_EQ(sound.rate, row.rate);
        EXPECT_EQ(sound.channels, row.channels);
        if (row.rate) {
            EXPECT_EQ(sound.codec, "pcm_s16le");
            // The decoded sound lasts as long as the picture to within 0.25 s, so it was recorded
            // throughout.
            EXPECT_NEAR(sound.seconds, PictureSeconds(file, 30), 0.25);
        }
    }
}

TEST_F(SoundTest, AMicrophoneThatCannotBeOpenedIsToldAndTheUserChoosesWhetherToRecord) {
    VirtualMicrophone broken = Microphone("Desk Microphone", 48000, 2);
    // broken is the default, so it is the microphone Start tries, and its open fails with the
    // given reason.
    broken.isDefault = true;
    broken.openFailure = "Device or resource busy";
    const std::u16string told = u"The microphone \"Desk Microphone\" can not be opened. Device or "
                                u"resource busy.\n\nRecord without sound?";
    {
        SCOPED_TRACE("Yes: the picture alone");
        ScriptedUser user;
        // The answer is queued before Record runs the script.
        user.AnswerQuestion(IDYES);
        fs::path file = Record(Camera("Front"), { broken }, 1000, user, "yes");
        ASSERT_EQ(Texts(user).size(), 1u);
        EXPECT_EQ(Texts(user)[0], told);
        // Only the button-type bits of the message box style are compared.
        EXPECT_EQ(user.messageBoxes()[0].type & MB_TYPEMASK, MB_YESNO);
        EXPECT_GT(platform::testing::ProbeVideo(file).frames, 10);
        // Rate 0: the file has no sound stream at all.
        EXPECT_EQ(ProbeSound(file).rate, 0);
    }
    {
        SCOPED_TRACE("No: nothing is recorded and the preview goes on");
        // Record is not used here, so devices are set by hand before the dialog is made.
        UseCameras({ Camera("Front") });
        platform::testing::SetVirtualMicrophones({ broken });
        ScriptedUser user;
        user.AnswerQuestion(IDNO);
        CCaptureDialog dialog;
        WaitForFrames(user);
        UINT start = 0;
        UINT stop = 0;
        user.Command(ID_CAPTURE_START).Do([&] {
            start = MenuState(dialog, ID_CAPTURE_START);
            stop = MenuState(dialog, ID_CAPTURE_STOP);
            platform::testing::ResetRenderStatistics();
        });
        WaitForFrames(user);
        user.PressEscape();
        RunModal(dialog, user);
        ASSERT_EQ(Texts(user).size(), 1u);
        EXPECT_EQ(Texts(user)[0], told);
        // Start still enabled and Stop greyed after No show that nothing began.
        EXPECT_EQ(start, MF_ENABLED);
        EXPECT_EQ(stop, MF_GRAYED);
    }
}

TEST_F(SoundTest, AMicrophoneLostDuringATakeLeavesThePictureWholeAndTheSoundPaddedAndIsToldAtStop) {
    VirtualMicrophone mic = Microphone("Desk Microphone", 48000, 2);
    mic.isDefault = true;
    UseCameras({ Camera("Front") });
    platform::testing::SetVirtualMicrophones({ mic });
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    bool failed = false;
    // The microphone fails 1.3 s into a take of about 3 s.
    user.Command(ID_CAPTURE_START)
        .Wait(1300)
        .Do([&] { failed = FailLiveMicrophone("Desk Microphone", "The device was unplugged"); })
        .Wait(1700)
        .AnswerSaveDialog(PathOf("lost"))
        .Command(ID_CAPTURE_STOP)
        .PressEscape();
    RunModal(dialog, user);
    // True shows the named microphone was live and was made to fail.
    ASSERT_TRUE(failed);
    ASSERT_EQ(Texts(user).size(), 1u);
    // A loss at 1.3 s is told as 00:01, in whole seconds.
    EXPECT_EQ(Texts(user)[0],
        u"The sound of the microphone \"Desk Microphone\" stopped at 00:01 into the recording; "
        u"the rest of the recording is silent. The device was unplugged.");
    fs::path file = folder_ / "lost.avi";
    const double picture = PictureSeconds(file, 30);
    // Over 2.5 s of picture shows the picture went on past the loss at 1.3 s.
    EXPECT_GT(picture, 2.5);
    // The sound still lasts as long as the picture to within 0.25 s, the rest filled with silence.
    EXPECT_NEAR(ProbeSound(file).seconds, picture, 0.25);
    EXPECT_TRUE(platform::testing::DecodesCleanly(file));
}

// The rate each test microphone records at tells which one a take has.
std::vector<VirtualMicrophone> ThreeMicrophones() {
    VirtualMicrophone desk = Microphone("Desk Microphone", 44100, 2);
    desk.isDefault = true;
    VirtualMicrophone own = Microphone("Webcam Microphone", 32000, 1);
    own.bus = kCameraUsbInterface;
    VirtualMicrophone quiet = Microphone("Quiet Microphone", 16000, 1);
    quiet.wave = "silence";
    // This order puts them at items 1, 2 and 3 of the Audio list, after "None (no sound)" at item
    // 0.
    return { desk, own, quiet };
}

VirtualCamera Webcam() {
    VirtualCamera camera = Camera("Webcam", "blue");
    camera.devicePath = kCameraPath;
    return camera;
}

// Reads the level bar of whichever window is active, so it means something only while the Audio
// dialog is open.
LONG SoundLevel() {
    return LONG(ScriptedUser::ActiveWindow()->GetDlgItem(IDC_SOUND_LEVEL)->SendMessage(TBM_GETPOS));
}

TEST_F(SoundTest, DeviceAudioListsTheMicrophonesWithTheCamerasOwnSelectedAndShowsItsLevel) {
    UseCameras({ Webcam() });
    platform::testing::SetVirtualMicrophones(ThreeMicrophones());
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> listed;
    int selected = -1;
    bool heard = false;
    LONG quietLevel = -1;
    WaitForFrames(user, 1);
    // The level must pass 50 within 5 s; then item 3, the silent Quiet Microphone, is chosen, its
    // level is read 600 ms later, and Cancel closes the dialog.
    user.Command(ID_DEVICE_AUDIO)
        .Do([&] {
            HWND audio = ScriptedUser::ActiveWindow()->m_hWnd;
            listed = platform::testing::ListBoxItems(audio, IDC_MICROPHONE_LIST);
            selected = platform::testing::ListBoxSelection(audio, IDC_MICROPHONE_LIST);
        })
        .WaitUntil(
            [&] {
                heard = SoundLevel() > 50;
                return heard;
            },
            5000)
        .SelectListItem(IDD_AUDIO, IDC_MICROPHONE_LIST, 3)
        .Wait(600)
        .Do([&] { quietLevel = SoundLevel(); })
        .Click(IDD_AUDIO, IDCANCEL)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(listed,
        (std::vector<std::u16string> {
            u"None (no sound)", u"Desk Microphone", u"Webcam Microphone", u"Quiet Microphone" }));
    // Item 2 is the Webcam Microphone, the camera's own, because "None (no sound)" is item 0.
    EXPECT_EQ(selected, 2);
    EXPECT_TRUE(heard);
    // The silent microphone drives the bar to exactly 0, so the bar follows the chosen microphone.
    EXPECT_EQ(quietLevel, 0);
    EXPECT_TRUE(Texts(user).empty());
}

TEST_F(SoundTest, AMicrophoneChosenIsKeptAcrossARestartAndAReplugAndNoneRecordsNoSound) {
    struct Case {
        const char* what;
        int item; // chosen in Device › Audio, -1: none chosen in this run
        std::vector<VirtualMicrophone> microphones;
        int rate; // of the take's sound, 0: none
    };
    // Rotating by one reorders the list to own, quiet, desk, so item 1 becomes the Webcam
    // Microphone: a choice kept by position would record at 32000, not the 44100 expected.
    std::vector<VirtualMicrophone> replugged = ThreeMicrophones();
    std::rotate(replugged.begin(), replugged.begin() + 1, replugged.end());
    // Rows run in order and later rows rely on earlier ones: the "kept" rows expect the choice
    // made in "another chosen", and "none kept" the one made in "none chosen"; -2 opens Audio and
    // cancels, -1 leaves it closed.
    const Case cases[] = {
        { "Cancel keeps the own one", -2, ThreeMicrophones(), 32000 },
        { "another chosen", 1, ThreeMicrophones(), 44100 },
        { "kept after a restart", -1, ThreeMicrophones(), 44100 },
        { "kept after a replug", -1, replugged, 44100 },
        { "none chosen", 0, ThreeMicrophones(), 0 },
        { "none kept", -1, replugged, 0 },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        UseCameras({ Webcam() });
        platform::testing::SetVirtualMicrophones(row.microphones);
        ScriptedUser user;
        // Each row makes a new dialog, so a choice seen in a later row has outlived a restart.
        CCaptureDialog dialog;
        WaitForFrames(user, 1);
        if (row.item == -2)
            user.Command(ID_DEVICE_AUDIO).Click(IDD_AUDIO, IDCANCEL);
        else if (row.item >= 0)
            user.Command(ID_DEVICE_AUDIO)
                .SelectListItem(IDD_AUDIO, IDC_MICROPHONE_LIST, row.item)
                .Click(IDD_AUDIO, IDOK);
        user.Command(ID_CAPTURE_START).Wait(1000).AnswerSaveDialog(PathOf(row.what));
        user.Command(ID_CAPTURE_STOP).PressEscape();
        RunModal(dialog, user);
        EXPECT_TRUE(Texts(user).empty());
        // The take's rate tells which microphone it has; 0 means none.
        EXPECT_EQ(ProbeSound(folder_ / (std::string(row.what) + ".avi")).rate, row.rate);
    }
}

TEST_F(SoundTest, DevicePropertiesAddsTheMicrophonesNameAndFormatOrNoSound) {
    VirtualMicrophone mono = Microphone("Desk Microphone", 44100, 1);
    mono.isDefault = true;
    struct Case {
        const char* what;
        std::vector<VirtualMicrophone> microphones;
        const char16_t* lines;
    } cases[] = {
        { "one", { mono }, u"\nSound: Desk Microphone\nSound Format: 44100 Hz, 1 channel" },
        { "none", {}, u"\nSound: no sound" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        UseCameras({ Camera("Front") });
        platform::testing::SetVirtualMicrophones(row.microphones);
        ScriptedUser user;
        CCaptureDialog dialog;
        WaitForFrames(user, 1);
        user.Command(ID_DEVICE_PROPERTIES).PressEscape();
        RunModal(dialog, user);
        ASSERT_EQ(Texts(user).size(), 1u);
        const std::u16string text = Texts(user)[0];
        // Everything from the first "\nSound" on must equal the case's lines; mono is written as
        // "1 channel".
        EXPECT_EQ(text.substr(text.find(u"\nSound")), row.lines);
        // The text still begins with the camera's FriendlyName line.
        EXPECT_EQ(text.find(u"FriendlyName: Front\n"), 0u);
    }
}

// The virtual camera flashes white and the virtual microphone clicks at the start of each second,
// both from the one pipeline's clock; in the saved file each flash and its click are within one
// frame of each other, at the start and at the end of a minute.
TEST_F(SoundTest, EachFlashAndItsClickAreWithinOneFrameAtTheStartAndTheEndOfAMinute) {
    constexpr int kFps = 30;
    VirtualCamera camera = Camera("Flash", "flash");
    camera.fps = kFps;
    VirtualMicrophone mic = Microphone("Clicks", 48000, 1);
    mic.wave = "ticks";
    mic.freq = 1000;
    mic.isDefault = true;
    ScriptedUser user;
    // The watchdog is raised to 120 s for a take of 60.5 s.
    user.SetWatchdog(120000);
    fs::path file = Record(camera, { mic }, 60500, user, "sync");
    // Scaling each frame to one grey pixel gives one byte per frame: its average brightness.
    const std::string brightness = CommandOutput("ffmpeg -v error -i '" + file.string()
        + "' -map 0:v -vf scale=1:1,format=gray -f rawvideo -");
    // Sound mixed down to one channel of 16-bit little-endian samples.
    const std::string samples = CommandOutput(
        "ffmpeg -v error -i '" + file.string() + "' -map 0:a -ac 1 -f s16le -acodec pcm_s16le -");
    std::vector<double> flashes;
    for (size_t frame = 0; frame < brightness.size(); ++frame) {
        // A frame brighter than 128 counts as a flash, timed at frame / 30; a flash lasting
        // several frames adds several times.
        if (uint8_t(brightness[frame]) > 128)
            flashes.push_back(double(frame) / kFps);
    }
    std::vector<double> clicks;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        // Builds each sample from its low byte and its high byte.
        const int16_t value = int16_t(uint8_t(samples[i]) | (uint8_t(samples[i + 1]) << 8));
        // Sample i / 2 at 48000 Hz: sample 48000 is at 1.0 s.
        const double at = double(i / 2) / 48000;
        // Loud samples within 0.5 s of the last click belong to that click, so each click is
        // counted once.
        if (std::abs(value) > 2000 && (clicks.empty() || at - clicks.back() > 0.5))
            clicks.push_back(at);
    }
    // A 60.5 s take with one flash and one click a second should give at least 59 of each.
    ASSERT_GE(flashes.size(), 59u);
    ASSERT_GE(clicks.size(), 59u);
    // Signed distance from a flash to its nearest click.
    auto offset = [&](double flash) {
        double nearest = clicks.front();
        for (double click : clicks) {
            if (std::abs(click - flash) < std::abs(nearest - flash))
                nearest = click;
        }
        return nearest - flash;
    };
    // 1 / 30 s, about 33 ms, is one frame.
    EXPECT_LE(std::abs(offset(flashes.front())), 1.0 / kFps);
    EXPECT_LE(std::abs(offset(flashes.back())), 1.0 / kFps);
    // A last flash past 58 s shows that the end of the minute is the one compared.
    EXPECT_GT(flashes.back(), 58.0);
}

} // namespace
} // namespace camlark::test
