// The kept-settings file shared by two Camlarks and edited by hand: a save changes only what this
// program changed, keeps every line it does not know where it was, and loses nothing another
// program wrote meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "devices/kept_settings.h"
#include "platform/com/utf8.h"
#include "platform/media/guids.h"
#include "platform/media/media_types.h"
#include "tests/platform/system/scratch.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

// Control ids as the file writes them, in eight hex digits. The first test shows that a shorter
// form such as 0x980900 is read as the same id and is rewritten padded.
constexpr LONG kBrightness = 0x00980900;
constexpr LONG kContrast = 0x00980901;
constexpr LONG kSaturation = 0x00980902;

// Fixture that points XDG_CONFIG_HOME at a scratch folder, so that CKeptSettings reads and writes
// camera settings in the cameras.conf made there.
class KeptSettingsSharedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.path().empty());
        // The last argument 1 overwrites any value already set, so every test uses its own scratch
        // folder.
        setenv("XDG_CONFIG_HOME", scratch_.path().c_str(), 1);
        file_ = scratch_.path() / "camlark" / "cameras.conf";
        fs::create_directories(file_.parent_path());
    }
    std::string Text() const {
        std::ifstream file(file_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Replaces the whole file at once, in the way a hand edit or another program would.
    void Write(const std::string& text) const { std::ofstream(file_) << text; }

    ScratchFolder scratch_;
    fs::path file_;
};

// The expected text traces each change. The Desk mode line is rewritten in place. 0x980900 = 10
// becomes 0x00980900 = 20. The new contrast line is placed between brightness and saturation in id
// order. Saturation 70 and the unknown zoom line stay where they were. The Door brightness, kept
// as 0 with 0 as the last argument, loses its line, although the trailing blank in "5 " did not
// stop it being read. The Hall camera gets a new section at the end after a blank line.
TEST_F(KeptSettingsSharedFileTest, ASaveKeepsCommentsAndUnknownSettingsInTheirPlaces) {
    Write("# my two cameras\n"
          "\n"
          "[virtual Desk Camera]\n"
          "# set by hand for the evening\n"
          "mode = YUYV 640x480 30\n"
          "control 0x980900 = 10\n"
          "control 0x00980902 = 70\n"
          "zoom = wide\n"
          "\n"
          "[virtual Door Camera]\n"
          "control 0x00980900 = 5 \n"
          "# keep it dark\n");
    // Get hands back one shared instance, so Load must run before the Keep calls to start from the
    // file as written above.
    CKeptSettings& kept = CKeptSettings::Get();
    kept.Load();
    ASSERT_TRUE(kept.KeepMode(u"virtual Desk Camera", { "MJPG", 1280, 720, 30 }));
    ASSERT_TRUE(kept.KeepControl(u"virtual Desk Camera", kBrightness, 20, 0));
    ASSERT_TRUE(kept.KeepControl(u"virtual Desk Camera", kContrast, 40, 32));
    ASSERT_TRUE(kept.KeepControl(u"virtual Door Camera", kBrightness, 0, 0));
    ASSERT_TRUE(kept.KeepMode(u"virtual Hall Camera", { "NV12", 640, 360, 15 }));
    // Save must merge these changes into the file while keeping every comment, blank line and
    // unknown key in place.
    ASSERT_TRUE(kept.Save());
    EXPECT_EQ(Text(),
        "# my two cameras\n"
        "\n"
        "[virtual Desk Camera]\n"
        "# set by hand for the evening\n"
        "mode = MJPG 1280x720 30\n"
        "control 0x00980900 = 20\n"
        "control 0x00980901 = 40\n"
        "control 0x00980902 = 70\n"
        "zoom = wide\n"
        "\n"
        "[virtual Door Camera]\n"
        "# keep it dark\n"
        "\n"
        "[virtual Hall Camera]\n"
        "mode = NV12 640x360 15\n");
    // TakeProblem gives an empty text when no load or save went wrong.
    EXPECT_TRUE(kept.TakeProblem().IsEmpty());
}

// The file changes between Load and Save. The save must read the file again and add only the one
// control changed in memory, keeping the edited mode, the new comment and the Door section.
TEST_F(KeptSettingsSharedFileTest, AHandEditMadeWhileCamlarkRunsSurvivesTheNextSave) {
    Write("[virtual Desk Camera]\nmode = YUYV 640x480 30\n");
    CKeptSettings& kept = CKeptSettings::Get();
    kept.Load();
    // The user edits the file meanwhile: a comment, another camera, and this camera's own mode.
    Write("# edited\n[virtual Desk Camera]\nmode = MJPG 1920x1080 30\n\n"
          "[virtual Door Camera]\ncontrol 0x00980900 = 5\n");
    ASSERT_TRUE(kept.KeepControl(u"virtual Desk Camera", kSaturation, 90, 64));
    ASSERT_TRUE(kept.Save());
    EXPECT_EQ(Text(),
        "# edited\n[virtual Desk Camera]\nmode = MJPG 1920x1080 30\ncontrol 0x00980902 = 90\n\n"
        "[virtual Door Camera]\ncontrol 0x00980900 = 5\n");
    // After the save the in-memory mode is the one the save read, MJPG 1920x1080 30, not the YUYV
    // mode loaded first.
    ASSERT_TRUE(kept.ModeOf(u"virtual Desk Camera"));
    EXPECT_EQ(KeptModeText(*kept.ModeOf(u"virtual Desk Camera")), "MJPG 1920x1080 30")
        << "what the save read is what is kept";
    ASSERT_TRUE(kept.ControlsOf(u"virtual Door Camera"));
    EXPECT_EQ(kept.ControlsOf(u"virtual Door Camera")->at(kBrightness), 5);
}

// One Camlark of two on one config folder: it reads the file, says so on `ready`, waits for
// `go`, then changes its own camera's brightness `rounds` times, saving each.
[[noreturn]] void RunCamlark(const char16_t* camera, int ready, int go, int rounds) {
    // Load runs before ready is written, so when the parent edits the file, both children already
    // hold the older copy.
    CKeptSettings& kept = CKeptSettings::Get();
    kept.Load();
    char byte = 0;
    if (write(ready, "r", 1) != 1 || read(go, &byte, 1) != 1)
        _exit(3);
    bool saved = true;
    for (int round = 1; round <= rounds; ++round)
        saved = kept.KeepControl(camera, kBrightness, round, 0) && kept.Save() && saved;
    // _exit leaves the forked child without running exit handlers or static destructors of the
    // copied test process.
    _exit(saved ? 0 : 4);
}

// Two children each change one camera 100 times, racing to save. Neither camera's last value may
// be lost, nor may the comment the parent adds after both have loaded.
TEST_F(KeptSettingsSharedFileTest, TwoCamlarksChangingTwoCamerasLoseNeitherNorAHandEdit) {
    Write("[virtual Desk Camera]\nmode = YUYV 640x480 30\n");
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    constexpr int kRounds = 100;
    std::vector<pid_t> camlarks;
    for (const char16_t* camera : { u"virtual Desk Camera", u"virtual Door Camera" }) {
        // After fork the child only runs RunCamlark, which never returns, so only the parent
        // reaches push_back.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            RunCamlark(camera, ready[1], go[0], kRounds);
        camlarks.push_back(pid);
    }
    // Both have read the file before either changes it; the user adds a comment meanwhile.
    char readyBytes[2];
    // One byte from each child: both have loaded the file before it is edited.
    ASSERT_EQ(read(ready[0], readyBytes, 1), 1);
    ASSERT_EQ(read(ready[0], readyBytes + 1, 1), 1);
    std::string edited;
    {
        std::ifstream file(file_);
        std::stringstream text;
        text << file.rdbuf();
        edited = "# both cameras on the desk\n" + text.str();
    }
    Write(edited);
    // Two bytes on go let both children go, each taking one.
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    // Meanwhile the file is read as a third program would: a camera's brightness never goes
    // back, as it would where one save went over the other's newer one.
    std::map<std::string, LONG> highest;
    int wentBack = 0;
    // Polls without sleeping until both children have ended, parsing the file on each pass. A file
    // caught half written would fail ParseKeptControls, so every save must appear to readers as a
    // whole.
    while (!camlarks.empty()) {
        int status = 0;
        // WNOHANG makes waitpid return 0 while both children still run, so the loop keeps reading
        // the file in the meantime.
        const pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended > 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            std::erase(camlarks, ended);
        }
        // waitpid gives -1 on error, which would otherwise make the loop spin.
        ASSERT_GE(ended, 0);
        const std::optional<std::map<std::string, KeptControls>> now = ParseKeptControls(Text());
        ASSERT_TRUE(now) << Text();
        for (const auto& [camera, kept] : *now) {
            const LONG brightness = kept.at(kBrightness);
            // highest[camera] starts at 0 through operator[], and values start at 1, so a camera's
            // first sighting never counts as going back. A later value below an earlier one means
            // a save overwrote a newer one.
            wentBack += brightness < highest[camera];
            highest[camera] = std::max(highest[camera], brightness);
        }
    }
    EXPECT_EQ(wentBack, 0);
    for (int fd : { ready[0], ready[1], go[0], go[1] })
        close(fd);
    const std::optional<std::map<std::string, KeptControls>> controls = ParseKeptControls(Text());
    ASSERT_TRUE(controls) << Text();
    // Both cameras must end at kRounds (100), the last value each child saved.
    EXPECT_EQ(*controls,
        (std::map<std::string, KeptControls> {
            { "virtual Desk Camera", { { kBrightness, kRounds } } },
            { "virtual Door Camera", { { kBrightness, kRounds } } } }))
        << Text();
    // rfind at position 0 checks that the file starts with the added comment followed by the
    // original Desk section.
    EXPECT_EQ(Text().rfind(
                  "# both cameras on the desk\n[virtual Desk Camera]\nmode = YUYV 640x480 30\n", 0),
        0u)
        << Text();
}

// Camera names holding brackets, quotes, backslashes, a newline, a tab, a leading blank and
// accented letters must each survive a save and reload as separate sections.
TEST_F(KeptSettingsSharedFileTest, CameraNamesWithAnyCharacterAreKept) {
    const std::vector<std::string> keys
        = { "virtual Desk ] Camera", "virtual [Door] Camera", "\"quoted\"", " blank at the start",
              "back\\slash and \"quotes\" ]", "line\nbreak", "tab\there", "virtual Café Caméra" };
    CKeptSettings& kept = CKeptSettings::Get();
    kept.Load();
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(kept.KeepMode(platform::Utf8ToUtf16(key), { "MJPG", 640, 480, 30 }));
    }
    ASSERT_TRUE(kept.Save()) << platform::Utf16ToUtf8(kept.TakeProblem().str());
    // A second Load reads the saved file back and must record no problem.
    kept.Load();
    EXPECT_TRUE(kept.TakeProblem().IsEmpty()) << Text();
    const std::optional<std::map<std::string, KeptMode>> modes = ParseKeptSettings(Text());
    ASSERT_TRUE(modes) << Text();
    EXPECT_EQ(modes->size(), keys.size()) << Text();
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(kept.ModeOf(platform::Utf8ToUtf16(key)));
    }
    // A name that needs it is written in double quotes, with a backslash before each backslash and
    // quote. A newline is written as \x0A. A name with only accented letters is written bare.
    EXPECT_NE(Text().find("[\"back\\\\slash and \\\"quotes\\\" ]\"]\nmode = MJPG 640x480 30\n"),
        std::string::npos)
        << Text();
    EXPECT_NE(Text().find("[\"line\\x0Abreak\"]\n"), std::string::npos) << Text();
    EXPECT_NE(Text().find("[virtual Café Caméra]\n"), std::string::npos) << Text();
}

// Copies four characters over Data1 of the YUY2 GUID, keeping the rest. FOURCC subtypes differ
// from one another only in those first four bytes.
GUID FourCcSubtype(const char (&name)[5]) {
    GUID subtype = MEDIASUBTYPE_YUY2;
    std::memcpy(&subtype.Data1, name, 4);
    return subtype;
}

// pbFormat points into one static header that each call clears and refills. So a type's format is
// only valid until the next call, and each type is used before the loop makes the next one.
AM_MEDIA_TYPE TypeOf(const GUID& subtype, int width, int height, double fps) {
    static VIDEOINFOHEADER info {};
    info = {};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    // REFERENCE_TIME counts 100 ns units, so 10 fps gives 1e7 / 10 = 1,000,000 per frame.
    info.AvgTimePerFrame = REFERENCE_TIME(1e7 / fps);
    AM_MEDIA_TYPE type {};
    type.majortype = MEDIATYPE_Video;
    type.subtype = subtype;
    type.formattype = FORMAT_VideoInfo;
    type.cbFormat = sizeof info;
    type.pbFormat = reinterpret_cast<BYTE*>(&info);
    return type;
}

// Each subtype is written under the first name in its row, such as YU12 for I420. Every listed
// name, old ones included, must be read back as the written name and match the type it came from.
TEST(KeptModeTest, TheFileNamesFormatsAsV4l2DoesAndReadsTheOldNames) {
    const struct {
        GUID subtype;
        const char* written;
        std::vector<const char*> read;
    } formats[] = {
        { MEDIASUBTYPE_YUY2, "YUYV", { "YUYV", "YUY2" } },
        { MEDIASUBTYPE_MJPG, "MJPG", { "MJPG" } },
        { FourCcSubtype("NV12"), "NV12", { "NV12" } },
        { FourCcSubtype("I420"), "YU12", { "YU12", "I420" } },
        { MEDIASUBTYPE_RGB24, "BGR3", { "BGR3", "RGB24" } },
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(format.written);
        const AM_MEDIA_TYPE type = TypeOf(format.subtype, 1280, 720, 10);
        const std::optional<KeptMode> kept = KeptModeOf(type);
        ASSERT_TRUE(kept);
        EXPECT_EQ(KeptModeText(*kept), std::string(format.written) + " 1280x720 10");
        for (const char* name : format.read) {
            SCOPED_TRACE(name);
            const std::optional<KeptMode> read = ParseKeptMode(std::string(name) + " 1280x720 10");
            ASSERT_TRUE(read);
            EXPECT_EQ(read->format, format.written);
            EXPECT_TRUE(IsKeptMode(type, *read));
        }
    }
}

} // namespace
} // namespace camlark::test
