// Snapshots as PNG and JPEG: the type is the one chosen in Capture › Formats, in the save dialog's
// filter or by the extension typed; Qt's image reader and ffmpeg read the files back.
#include <QImage>
#include <QImageReader>

#include <ctime>
#include <filesystem>

#include "devices/kept_formats.h"
#include "platform/testing/test_clock.h"
#include "resources/resource.h"
#include "tests/stills/stills_files.h"
#include "tests/support/camlark_test.h"
#include "tests/support/ssim.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

class PictureTypesTest : public CamlarkTest {
protected:
    // An ASSERT in a helper returns only from the helper, so a failed KeepFormats is reported but
    // the calling test goes on.
    void Keep(PictureType picture) {
        KeptFormats formats;
        formats.picture = picture;
        CString problem;
        ASSERT_TRUE(KeepFormats(formats, problem)) << problem.ToUtf8();
    }
    // Takes one snapshot for each answer, the type filter `filterIndex` chosen.
    void Snapshots(const std::vector<std::pair<std::string, int>>& answers,
        std::vector<std::u16string>* filters = nullptr) {
        // Each call makes a new user and dialog. Every answer queues a save-dialog reply with its
        // filter, followed by one snapshot. No box may appear. The filters of the first save
        // dialog are handed back.
        ScriptedUser user;
        CCaptureDialog dialog;
        WaitForFrames(user);
        for (const auto& [name, filterIndex] : answers)
            user.AnswerSaveDialog(PathOf(name), filterIndex).Command(ID_CAPTURE_SNAPSHOT);
        user.PressEscape();
        RunModal(dialog, user);
        EXPECT_TRUE(Texts(user).empty());
        if (filters && !user.saveDialogs().empty())
            *filters = user.saveDialogs().front().filters;
    }
    static std::string FormatOf(const fs::path& file) {
        return QImageReader(QString::fromStdString(file.string())).format().toStdString();
    }
};

// Png is the kept type, and filters are numbered from 1 in the order PNG, BMP, JPEG. A typed known
// extension wins over the filter in any letter case: "typed.Png" with filter 2 stays PNG. An
// unknown one gets the filter's extension added: "shot.txt" becomes shot.txt.png.
TEST_F(PictureTypesTest, TheTypeComesFromTheFilterOrFromATypedExtension) {
    UseCameras({ Camera("Front", "smpte", 320, 240) });
    Keep(PictureType::Png);
    std::vector<std::u16string> filters;
    struct Case {
        const char* answer;
        int filterIndex;
        const char* file;
        const char* format;
    } cases[] = {
        { "first", 1, "first.png", "png" },
        { "second", 2, "second.bmp", "bmp" },
        { "third", 3, "third.jpg", "jpeg" },
        { "typed.JPEG", 1, "typed.JPEG", "jpeg" },
        { "typed.bmp", 3, "typed.bmp", "bmp" },
        { "typed.Png", 2, "typed.Png", "png" },
        { "shot.txt", 1, "shot.txt.png", "png" },
    };
    std::vector<std::pair<std::string, int>> answers;
    for (const Case& row : cases)
        answers.emplace_back(row.answer, row.filterIndex);
    Snapshots(answers, &filters);
    EXPECT_EQ(filters,
        (std::vector<std::u16string> {
            u"PNG picture (*.png)", u"BMP picture (*.bmp)", u"JPEG picture (*.jpg *.jpeg)" }));
    for (const Case& row : cases) {
        SCOPED_TRACE(row.answer);
        const fs::path file = folder_ / row.file;
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(FormatOf(file), row.format);
        QImage image(QString::fromStdString(file.string()));
        EXPECT_EQ(image.size(), QSize(320, 240));
    }
    // One file per case and no more, so no answer left a second or temporary file.
    EXPECT_EQ(NamesIn(folder_).size(), std::size(cases));
}

TEST_F(PictureTypesTest, PngHoldsTheBitmapsPixelsAndJpegIsCloseToThem) {
    // The bars stand still, so two snapshots in a row show the same picture.
    VirtualCamera camera = Camera("Front", "smpte75", 641, 480);
    UseCameras({ camera });
    // Each name carries its own extension, which decides the type even though filter 1 is chosen.
    Snapshots({ { "same.bmp", 1 }, { "same.png", 1 }, { "same.jpg", 1 } });
    QImage bitmap(QString::fromStdString((folder_ / "same.bmp").string()));
    QImage png(QString::fromStdString((folder_ / "same.png").string()));
    ASSERT_FALSE(bitmap.isNull());
    ASSERT_FALSE(png.isNull());
    // PNG is lossless, so after conversion to RGB32 both images must match pixel for pixel.
    EXPECT_EQ(
        png.convertToFormat(QImage::Format_RGB32), bitmap.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(FormatOf(folder_ / "same.jpg"), "jpeg");
    // JPEG is lossy, so it is compared by structural similarity against the bitmap instead.
    EXPECT_GE(Ssim(folder_ / "same.jpg", folder_ / "same.bmp"), 0.97);
}

// With JPEG kept, the answer "kept" gets .jpg added and meets the existing file, which brings the
// replace question. The 1000 limit then makes the write fail. The old content and the lone name
// show that the failure left the old file untouched and no partial file behind.
TEST_F(PictureTypesTest, AFailedWriteLeavesTheOldPictureAsItWas) {
    UseCameras({ Camera("Front", "smpte", 320, 240) });
    Keep(PictureType::Jpeg);
    const fs::path old = folder_ / "kept.jpg";
    { std::ofstream(old) << "the old picture"; }
    LimitFileSize(1000);
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    user.AnswerSaveDialog(PathOf("kept")).Command(ID_CAPTURE_SNAPSHOT).PressEscape();
    RunModal(dialog, user);
    LimitFileSize(RLIM_INFINITY);
    EXPECT_EQ(ContentOf(old), "the old picture");
    EXPECT_EQ(NamesIn(folder_), (std::set<std::string> { "kept.jpg" }));
    // The replace question, then the failure.
    ASSERT_EQ(Texts(user).size(), 2u);
    EXPECT_EQ(Texts(user)[0], u"kept.jpg already exists.\nDo you want to replace it?");
    EXPECT_EQ(Texts(user)[1],
        u"The snapshot could not be saved: the file " + PathOf("kept.jpg")
            + u" could not be written completely. The disk is full.");
}

TEST_F(PictureTypesTest, IntervalFilesTakeTheChosenType) {
    UseCameras({ Camera("Front", "red") });
    Keep(PictureType::Png);
    struct tm local { };
    local.tm_year = 2026 - 1900;
    local.tm_mday = 16;
    local.tm_hour = 7;
    local.tm_min = 8;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    platform::testing::SetClock(mktime(&local));
    // With Png kept, the interval name takes the .png extension.
    const fs::path shot = folder_ / "shots" / "07-08-09.png";
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    user.AnswerSaveDialog(PathOf("shots"))
        .Command(ID_INTERVAL_START)
        .WaitUntil([&] { return fs::exists(shot); }, 10000)
        .Command(ID_INTERVAL_STOP)
        .PressEscape();
    RunModal(dialog, user);
    // Reset here because this fixture, unlike IntervalTest, does not reset the clock on tear-down.
    platform::testing::ResetClock();
    EXPECT_EQ(NamesIn(folder_ / "shots"), (std::set<std::string> { "07-08-09.png" }));
    EXPECT_EQ(FormatOf(shot), "png");
    QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_PRED2(ColoursNear, static_cast<long>(image.pixel(3, 3) & 0xFFFFFF), 0xFF0000);
    EXPECT_TRUE(user.messageBoxes().empty());
}

} // namespace
} // namespace camlark::test
