// Capture › Snapshot: the bitmap file, read back by Qt's image reader.
#include <QImage>
#include <QImageReader>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "resources/resource.h"
#include "shell/file_extension.h"
#include "stills/bitmap_file.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

class SnapshotTest : public CamlarkTest { };

uint32_t ReadLittleEndian32(const std::vector<char>& bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
    return value;
}

void LimitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit { };
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes == RLIM_INFINITY ? limit.rlim_max : bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

std::vector<char> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST_F(SnapshotTest, WritesTheFrameAsABitmapThatOtherReadersOpen) {
    // An odd width makes every row end in padding.
    VirtualCamera camera = Camera("Front", "blue", 161, 120);
    camera.format = "RGB24";
    UseCameras({ camera });
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    user.AnswerSaveDialog(PathOf("shot")).Command(ID_CAPTURE_SNAPSHOT).PressEscape();
    RunModal(dialog, user);

    fs::path file = folder_ / "shot.bmp";
    ASSERT_TRUE(fs::exists(file));
    std::vector<char> bytes = ReadAll(file);
    const uint32_t stride = (161 * 3 + 3) & ~3u;
    const uint32_t frame = stride * 120;
    ASSERT_EQ(bytes.size(), frame + 54);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(ReadLittleEndian32(bytes, 2), frame + 54);
    EXPECT_EQ(ReadLittleEndian32(bytes, 10), 54u);
    EXPECT_EQ(ReadLittleEndian32(bytes, 14), 40u);

    QImageReader reader(QString::fromStdString(file.string()));
    EXPECT_EQ(reader.format(), "bmp");
    QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.width(), 161);
    EXPECT_EQ(image.height(), 120);
    for (QPoint at :
        { QPoint(0, 0), QPoint(160, 0), QPoint(80, 60), QPoint(0, 119), QPoint(160, 119) })
        EXPECT_PRED2(ColoursNear, static_cast<long>(image.pixel(at) & 0xFFFFFF), 0x0000FF)
            << at.x() << "," << at.y();
}

TEST_F(SnapshotTest, ThePictureIsTheRightWayUp) {
    // The test pattern has light bars at the top and a dark band at the bottom.
    UseCameras({ Camera("Front", "smpte", 320, 240) });
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    user.AnswerSaveDialog(PathOf("bars.bmp")).Command(ID_CAPTURE_SNAPSHOT).PressEscape();
    RunModal(dialog, user);
    QImage image(QString::fromStdString((folder_ / "bars.bmp").string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(qGray(image.pixel(10, 5)), 150); // the light grey bar at the top left
    EXPECT_LT(qGray(image.pixel(10, 235)), 80); // the dark band at the bottom left
}

TEST_F(SnapshotTest, TheChosenNameGetsTheBitmapExtensionByItsLastFourLetters) {
    struct Case {
        const char16_t* chosen;
        const char16_t* saved;
    } cases[] = {
        { u"shot", u"shot.bmp" },
        { u"shot.BMP", u"shot.BMP" },
        { u"shot.bmp", u"shot.bmp" },
        { u"shot.bmp.txt", u"shot.bmp.txt.bmp" },
        { u"mp", u"mp.bmp" },
        { u"", u".bmp" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithExtension(c.chosen, u".bmp"), CString(c.saved)) << CString(c.chosen).ToUtf8();
}

TEST_F(SnapshotTest, AnExistingFileIsReplacedAfterTheOverwriteQuestionOnlyWhenNamedExactly) {
    UseCameras({ Camera("Front", "green") });
    std::ofstream(folder_ / "old.bmp") << "old contents";
    std::ofstream(folder_ / "plain.bmp") << "old contents";
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    user.AnswerSaveDialog(PathOf("old.bmp")).Command(ID_CAPTURE_SNAPSHOT);
    user.AnswerSaveDialog(PathOf("plain")).Command(ID_CAPTURE_SNAPSHOT).PressEscape();
    RunModal(dialog, user);
    // The save dialog asked about old.bmp only; plain.bmp was replaced without a question.
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    EXPECT_EQ(user.messageBoxes()[0].type & MB_TYPEMASK, MB_YESNO);
    for (const char* name : { "old.bmp", "plain.bmp" }) {
        QImage image(QString::fromStdString((folder_ / name).string()));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_PRED2(ColoursNear, static_cast<long>(image.pixel(5, 5) & 0xFFFFFF), 0x00FF00)
            << name;
    }
}

TEST_F(SnapshotTest, NoFrameOrACancelledDialogWritesNothing) {
    VirtualCamera noRgb = Camera("Odd");
    noRgb.rgbPath = false;
    for (bool connected : { false, true }) {
        SCOPED_TRACE(connected ? "cancelled" : "no frame");
        UseCameras({ connected ? Camera("Front") : noRgb });
        ScriptedUser user;
        CCaptureDialog dialog;
        if (connected)
            WaitForFrames(user);
        user.CancelSaveDialog().Command(ID_CAPTURE_SNAPSHOT).PressEscape();
        RunModal(dialog, user);
        EXPECT_TRUE(fs::is_empty(folder_));
        EXPECT_TRUE(user.messageBoxes().empty());
        // Without a frame the dialog is never shown.
        EXPECT_EQ(user.saveDialogs().size(), connected ? 1u : 0u);
    }
}

TEST_F(SnapshotTest, WithoutAGraphTheCommandDoesNothing) {
    platform::testing::InjectFault("CoCreateInstance", E_FAIL, { u"CLSID_FilterGraph" });
    ScriptedUser user;
    CCaptureDialog dialog;
    user.Command(ID_CAPTURE_SNAPSHOT).PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(user.messageBoxes().size(), 1u); // the creation failure at start-up only
    EXPECT_TRUE(user.saveDialogs().empty());
}

TEST_F(SnapshotTest, AFileThatCannotBeWrittenIsToldAndLeavesNothingBehind) {
    UseCameras({ Camera("Front") });
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    user.AnswerSaveDialog(PathOf("missing/shot.bmp")).Command(ID_CAPTURE_SNAPSHOT);
    // A file size limit makes the pixel write fail part way, as a full disk would.
    user.Do([] { LimitFileSize(1000); })
        .AnswerSaveDialog(PathOf("cut.bmp"))
        .Command(ID_CAPTURE_SNAPSHOT);
    user.Do([] { LimitFileSize(RLIM_INFINITY); }).PressEscape();
    RunModal(dialog, user);
    LimitFileSize(RLIM_INFINITY);
    std::vector<std::u16string> texts = Texts(user);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_NE(texts.front().find(u"can not be created"), std::u16string::npos);
    EXPECT_NE(texts.back().find(u"could not be written completely"), std::u16string::npos);
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST(BitmapFileTest, HeaderCountsTheFrameBehindBothHeaders) {
    for (DWORD frame : { 0u, 3u, 921600u }) {
        BITMAPFILEHEADER header = MakeBitmapFileHeader(frame);
        // The header is packed: its fields are read into aligned values before comparing.
        WORD type = header.bfType;
        DWORD size = header.bfSize;
        WORD reserved1 = header.bfReserved1;
        WORD reserved2 = header.bfReserved2;
        DWORD offset = header.bfOffBits;
        EXPECT_EQ(type, 0x4D42);
        EXPECT_EQ(size, frame + 54);
        EXPECT_EQ(reserved1, 0);
        EXPECT_EQ(reserved2, 0);
        EXPECT_EQ(offset, 54u);
    }
}

} // namespace
} // namespace camlark::test
