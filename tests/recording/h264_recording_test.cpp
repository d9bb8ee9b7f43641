// H.264 recordings: the take encoded while it records, saved as MP4 (a remux with its index at the
// front) or MKV (a copy), read back by ffprobe and compared with the camera's own picture by
// ffmpeg's ssim filter.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "devices/kept_formats.h"
#include "resources/resource.h"
#include "tests/support/avi_probe.h"
#include "tests/support/camlark_test.h"
#include "tests/support/ssim.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

// The times of a file's video frames, in seconds, in the order they are stored.
std::vector<double> FrameTimes(const fs::path& file) {
    // ffprobe prints one pts_time per packet of the first video stream, and csv=p=0 drops the
    // section name, so each line holds only a number; the path is wrapped in single quotes for the
    // shell.
    std::istringstream lines(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                           "packet=pts_time -of csv=p=0 '"
        + file.string() + "'"));
    std::vector<double> times;
    for (std::string line; std::getline(lines, line);) {
        // The output ends with a newline, and std::stod would throw on an empty line, so blank
        // lines are skipped.
        if (!line.empty())
            times.push_back(std::stod(line));
    }
    // Sorting puts the times in ascending order whatever the packet order was, so front() and
    // back() are the earliest and latest frame.
    std::sort(times.begin(), times.end());
    return times;
}

// The top-level boxes of an MP4 file, in order.
std::vector<std::string> TopLevelBoxes(const fs::path& file) {
    // Each box starts with a 4-byte big-endian size that counts its own header, followed by a
    // 4-byte type, so the walk reads a header and then seeks past the box body.
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> boxes;
    for (;;) {
        unsigned char head[16];
        if (!in.read(reinterpret_cast<char*>(head), 8))
            break;
        // Example: the bytes 00 00 00 20 'f' 't' 'y' 'p' give a size of 32 and the type "ftyp", so
        // 24 bytes are skipped.
        uint64_t size = (uint64_t(head[0]) << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
        // The type is recorded before the size is checked, so a box that ends the walk still
        // appears as the last entry.
        boxes.emplace_back(reinterpret_cast<char*>(head) + 4, 4);
        uint64_t headBytes = 8;
        // A size of 1 means a 64-bit big-endian size follows in the next 8 bytes, and the header
        // then counts 16 bytes.
        if (size == 1) {
            in.read(reinterpret_cast<char*>(head) + 8, 8);
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | head[i];
            headBytes = 16;
        }
        // A size of 0 marks a box that runs to the end of the file, and a size smaller than its
        // header cannot be skipped; both end the walk.
        if (size < headBytes)
            break;
        in.seekg(std::streamoff(size - headBytes), std::ios::cur);
    }
    return boxes;
}

class H264RecordingTest : public CamlarkTest {
protected:
    // The recording kind is set to H.264 before the dialog is created; a refusal fails the test
    // and shows the reason KeepFormats gave.
    void KeepH264() {
        KeptFormats formats;
        formats.recording = RecordingKind::H264;
        CString problem;
        ASSERT_TRUE(KeepFormats(formats, problem)) << problem.ToUtf8();
    }
};

TEST_F(H264RecordingTest, ATenSecond720pTakeIsSavedAsMp4WithEveryFrameItsIndexInFrontAndSmall) {
    // The bars stand still, so every frame of the camera is the picture a snapshot takes.
    VirtualCamera camera = Camera("Front", "smpte75", 1280, 720);
    // The rate of 30 is used again when the expected frame count is worked out from the frame
    // times.
    camera.fps = 30;
    UseCameras({ camera });
    KeepH264();
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> filters;
    WaitForFrames(user);
    // The snapshot is saved first, so camera.bmp holds the still bars that the recording is
    // compared with. The save name is given without a type, and the file is expected as talk.mp4.
    user.AnswerSaveDialog(PathOf("camera.bmp"))
        .Command(ID_CAPTURE_SNAPSHOT)
        .Command(ID_CAPTURE_START)
        .Wait(10000)
        .AnswerSaveDialog(PathOf("talk"))
        .Command(ID_CAPTURE_STOP)
        .Do([&] { filters = user.saveDialogs().back().filters; })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(Texts(user).empty());
    // MP4 is listed first and Matroska second; the next test picks Matroska by passing 2 as its
    // filter choice.
    EXPECT_EQ(
        filters, (std::vector<std::u16string> { u"MP4 video (*.mp4)", u"Matroska video (*.mkv)" }));
    const fs::path mp4 = folder_ / "talk.mp4";
    ProbedVideo video = ProbeVideo(mp4);
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.width, 1280);
    EXPECT_EQ(video.height, 720);
    EXPECT_TRUE(platform::testing::DecodesCleanly(mp4));
    // Every frame the camera delivered from the first to the last is there: no gap in their
    // times.
    const std::vector<double> times = FrameTimes(mp4);
    ASSERT_GE(times.size(), 240u); // about 10 s at 30 frames a second
    // Example: times from 0.0 to 9.9667 s give round(299.0) + 1 = 300 frames. A gap of two or more
    // frames would push the stored count more than 1 below this.
    const double delivered = std::round((times.back() - times.front()) * 30) + 1;
    EXPECT_LE(std::fabs(double(times.size()) - delivered), 1.0);
    EXPECT_EQ(video.frames, int(times.size()));
    const std::vector<std::string> boxes = TopLevelBoxes(mp4);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_NE(moov, boxes.end());
    ASSERT_NE(mdat, boxes.end());
    // moov must come before mdat, so the index is at the front and the file can be read before it
    // is fully loaded.
    EXPECT_LT(moov, mdat) << "the index comes after the frames";
    // The same frames as the camera's own (YUY2) in AVI would take.
    const uintmax_t avi = uintmax_t(times.size()) * 1280 * 720 * 2;
    EXPECT_LE(fs::file_size(mp4), avi / 8);
    // "-loop 1" repeats the single bitmap, so every recorded frame has a picture to be compared
    // with.
    EXPECT_GE(Ssim(mp4, folder_ / "camera.bmp", "-loop 1"), 0.95);
}

TEST_F(H264RecordingTest, AnMkvIsTheTakeCopiedAndATypedExtensionChoosesTheType) {
    VirtualCamera camera = Camera("Front", "ball", 320, 240);
    camera.fps = 15;
    UseCameras({ camera });
    KeepH264();
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    // Filter choice 2 is Matroska, so "chosen" gets .mkv. The second take also picks filter 2, but
    // its typed ".MP4" decides the type, and the name keeps its capitals.
    user.Command(ID_CAPTURE_START)
        .Wait(1500)
        .AnswerSaveDialog(PathOf("chosen"), 2)
        .Command(ID_CAPTURE_STOP)
        .Command(ID_CAPTURE_START)
        .Wait(1500)
        .AnswerSaveDialog(PathOf("typed.MP4"), 2)
        .Command(ID_CAPTURE_STOP)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(Texts(user).empty());
    const fs::path mkv = folder_ / "chosen.mkv";
    EXPECT_EQ(ProbeVideo(mkv).codec, "h264");
    // The csv writer puts the name in quotes because it contains a comma.
    EXPECT_EQ(CommandOutput("ffprobe -v error -show_entries format=format_name -of csv=p=0 '"
                  + mkv.string() + "'"),
        "\"matroska,webm\"\n");
    EXPECT_GE(ProbeVideo(mkv).frames, 10);
    const fs::path mp4 = folder_ / "typed.MP4";
    EXPECT_EQ(ProbeVideo(mp4).codec, "h264");
    // The file starts with ftyp, so it is MP4 even though Matroska was the chosen filter.
    EXPECT_EQ(TopLevelBoxes(mp4).front(), "ftyp");
    EXPECT_TRUE(platform::testing::DecodesCleanly(mp4));
}

TEST_F(H264RecordingTest, AnMp4ThatCannotBeWrittenIsToldWithTheReasonAndTheTakeStaysUnsaved) {
    UseCameras({ Camera("Front", "ball", 160, 120) });
    KeepH264();
    ScriptedUser user;
    CCaptureDialog dialog;
    UINT stopAfterFailure = 0;
    WaitForFrames(user);
    // The first answer names a file in a folder that does not exist, so the write fails; the
    // second Stop then saves the same take under a name that works.
    user.Command(ID_CAPTURE_START)
        .Wait(1000)
        .AnswerSaveDialog(PathOf("missing/talk.mp4"))
        .Command(ID_CAPTURE_STOP)
        .Do([&] { stopAfterFailure = MenuState(dialog, ID_CAPTURE_STOP); })
        .AnswerSaveDialog(PathOf("talk"))
        .Command(ID_CAPTURE_STOP)
        .PressEscape();
    RunModal(dialog, user);
    ASSERT_EQ(ErrorTexts(user).size(), 1u);
    const std::u16string told = ErrorTexts(user)[0];
    // rfind with a start of 0 matches only at the beginning, so this checks that the message
    // starts with the text; the two spaces separate it from the reason.
    EXPECT_EQ(told.rfind(u"The system can not write the MP4 file from the recording.  ", 0), 0u)
        << CString(told).ToUtf8();
    EXPECT_NE(told.find(u"No such file or directory"), std::u16string::npos)
        << CString(told).ToUtf8();
    EXPECT_EQ(stopAfterFailure, MF_ENABLED);
    // A failed write must not create the missing folder.
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
    EXPECT_EQ(ProbeVideo(folder_ / "talk.mp4").codec, "h264");
}

} // namespace
} // namespace camlark::test
