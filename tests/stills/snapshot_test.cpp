// Capture › Snapshot: the bitmap file, read back by Qt's image reader.
#include <QImage>
#include <QImageReader>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/window/file_dialog.h"
#include "resources/resource.h"
#include "shell/file_extension.h"
#include "stills/bitmap_file.h"
#include "tests/stills/stills_files.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

// Adds nothing to CamlarkTest; folder_ is where each snapshot lands.
class SnapshotTest : public CamlarkTest { };

// Assembles four bytes from offset+3 down to offset, so the byte at offset ends least significant:
// 36 00 00 00 gives 54. The uint8_t cast stops a negative char from sign-extending over the higher
// bytes. The caller must keep offset+3 inside bytes.
uint32_t ReadLittleEndian32(const std::vector<char>& bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
    return value;
}

TEST_F(SnapshotTest, WritesTheFrameAsABitmapThatOtherReadersOpen) {
    // An odd width makes every row end in padding.
    VirtualCamera camera = Camera("Front", "blue", 161, 120);
    camera.format = "RGB24";
    UseCameras({ camera });
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    // Stays zeroed if FrameInfoHeader finds no header, and the memcmp below then fails.
    BITMAPINFOHEADER connected {};
    user.AnswerSaveDialog(PathOf("shot"))
        .Command(ID_CAPTURE_SNAPSHOT)
        .Do([&] {
            // Read during the script, after the snapshot and while the graph still holds its
            // connected media type.
            if (const BITMAPINFOHEADER* header = FrameInfoHeader(dialog.m_mediaType))
                connected = *header;
        })
        .PressEscape();
    RunModal(dialog, user);

    // The name was chosen without an extension, so ".bmp" is expected to have been added.
    fs::path file = folder_ / "shot.bmp";
    ASSERT_TRUE(fs::exists(file));
    std::vector<char> bytes = ReadAll(file);
    // Rows are padded to a multiple of 4 bytes: 161 * 3 = 483, plus 3 is 486, masked down to 484;
    // 484 * 120 = 58080 pixel bytes.
    const uint32_t stride = (161 * 3 + 3) & ~3u;
    const uint32_t frame = stride * 120;
    // 54 is the 14-byte file header plus the 40-byte information header, so 58134 bytes in all.
    ASSERT_EQ(bytes.size(), frame + 54);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // bfSize sits at offset 2 and bfOffBits at offset 10 of the file header.
    EXPECT_EQ(ReadLittleEndian32(bytes, 2), frame + 54);
    EXPECT_EQ(ReadLittleEndian32(bytes, 10), 54u);
    // The information header, field by field, is the connected type's, copied unchanged.
    struct Field {
        const char* name;
        size_t offset;
        size_t size;
        uint32_t value;
    } fields[] = {
        { "biSize", 14, 4, 40 },
        { "biWidth", 18, 4, 161 },
        { "biHeight (positive: bottom-up)", 22, 4, 120 },
        { "biPlanes", 26, 2, 1 },
        { "biBitCount", 28, 2, 24 },
        { "biCompression", 30, 4, 0 },
        { "biSizeImage (padded rows)", 34, 4, frame },
        { "biClrUsed", 46, 4, 0 },
    };
    for (const Field& field : fields) {
        // Two-byte fields are read as four bytes and masked to the low 16; every offset here is
        // followed by more header or pixel bytes, so the read stays in the file.
        const uint32_t value = field.size == 4 ? ReadLittleEndian32(bytes, field.offset)
                                               : (ReadLittleEndian32(bytes, field.offset) & 0xFFFF);
        EXPECT_EQ(value, field.value) << field.name;
    }
    // All 40 bytes at offset 14 must match the captured header byte for byte.
    EXPECT_EQ(std::memcmp(bytes.data() + 14, &connected, 40), 0);

    // Qt's reader is an independent check that the file is a valid bitmap.
    QImageReader reader(QString::fromStdString(file.string()));
    EXPECT_EQ(reader.format(), "bmp");
    QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.width(), 161);
    EXPECT_EQ(image.height(), 120);
    // Both rows 0 and 119 are checked at both edges and in the centre; masking with 0xFFFFFF drops
    // the alpha that QImage::pixel returns.
    for (QPoint at :
        { QPoint(0, 0), QPoint(160, 0), QPoint(80, 60), QPoint(0, 119), QPoint(160, 119) })
        EXPECT_PRED2(ColoursNear, static_cast<long>(image.pixel(at) & 0xFFFFFF), 0x0000FF)
            << at.x() << "," << at.y();
}

// Width 160 makes RGB24 rows of 480 bytes with no padding, while 161 and 163 make 483 and 489,
// padded to 484 and 492. Checking every column at the top and bottom row catches rows that are
// shifted or wrapped by a wrong stride.
TEST_F(SnapshotTest, EveryColumnHasTheCameraColourInEveryFormatAndWidth) {
    for (const char* format : { "YUY2", "RGB24", "MJPEG" }) {
        for (int width : { 160, 161, 163 }) {
            SCOPED_TRACE(std::string(format) + " " + std::to_string(width));
            VirtualCamera camera = Camera("Front", "blue", width, 32);
            camera.format = format;
            UseCameras({ camera });
            // Each format and width gets a name of its own, such as "MJPEG163.bmp", so no file is
            // overwritten.
            const std::string name = std::string(format) + std::to_string(width) + ".bmp";
            ScriptedUser user;
            CCaptureDialog dialog;
            WaitForFrames(user);
            user.AnswerSaveDialog(PathOf(name)).Command(ID_CAPTURE_SNAPSHOT).PressEscape();
            RunModal(dialog, user);
            QImage image(QString::fromStdString((folder_ / name).string()));
            ASSERT_EQ(image.width(), width);
            for (int x = 0; x < width; ++x)
                for (int y : { 0, 31 })
                    EXPECT_PRED2(
                        ColoursNear, static_cast<long>(image.pixel(x, y) & 0xFFFFFF), 0x0000FF)
                        << x << "," << y;
        }
    }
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
    // qGray weighs the RGB channels into one 0..255 level; a picture upside down would swap these
    // two results.
    EXPECT_GT(qGray(image.pixel(10, 5)), 150); // the light grey bar at the top left
    EXPECT_LT(qGray(image.pixel(10, 235)), 80); // the dark band at the bottom left
}

// Only the last four letters count, and their case is ignored: "shot.BMP" is kept, "shot.bmp.txt"
// gets another ".bmp", and names shorter than four letters, even the empty one, get it too.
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

// 252 letters plus ".bmp" is refused and asked again, answered by "again"; 251 letters fit, with
// ".bmp" added or already there.
TEST_F(SnapshotTest, ANameThatIsTooLongOnlyWithTheExtensionIsAskedForAgain) {
    UseCameras({ Camera("Front", "green") });
    struct Case {
        std::string chosen;
        std::set<std::string> namesAfter;
        bool toldTooLong;
    } cases[] = {
        // With ".bmp" the name has 256 bytes, one more than Linux takes.
        { std::string(252, 'n'), { "again.bmp" }, true },
        { std::string(251, 'n'), { std::string(251, 'n') + ".bmp" }, false },
        { std::string(251, 'n') + ".BMP", { std::string(251, 'n') + ".BMP" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.size());
        // The folder is emptied each time because namesAfter must match the whole listing.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ScriptedUser user;
        CCaptureDialog dialog;
        WaitForFrames(user);
        user.AnswerSaveDialog(PathOf(c.chosen))
            .AnswerSaveDialog(PathOf("again"))
            .Command(ID_CAPTURE_SNAPSHOT)
            .PressEscape();
        RunModal(dialog, user);
        EXPECT_EQ(Texts(user),
            c.toldTooLong ? std::vector<std::u16string> { kPathTooLongText }
                          : std::vector<std::u16string> {});
        // A refused name costs one more save dialog.
        EXPECT_EQ(user.saveDialogs().size(), c.toldTooLong ? 2u : 1u);
        EXPECT_EQ(NamesIn(folder_), c.namesAfter);
        // Every file left must open as an image, not only exist.
        for (const std::string& name : c.namesAfter)
            EXPECT_FALSE(QImage(QString::fromStdString((folder_ / name).string())).isNull());
    }
}

// Whether `file` is a bitmap of the green camera.
bool IsGreenShot(const fs::path& file) {
    // A missing file or one holding planted text reads as a null image, so the result is false.
    QImage image(QString::fromStdString(file.string()));
    return !image.isNull()
        && ColoursNear(static_cast<long>(image.pixel(5, 5) & 0xFFFFFF), 0x00FF00);
}

// AnswerOverwriteWith answers the replace question. On No the next save dialog gets "other", so
// the picture goes to other.bmp. A file named only "bare" does not collide with "bare.bmp", so
// nothing is asked.
TEST_F(SnapshotTest, AnExistingFileIsReplacedOnlyAfterTheQuestionAboutIt) {
    UseCameras({ Camera("Front", "green") });
    struct Case {
        const char* label;
        std::vector<std::string> planted; // files there before, each holding "old contents"
        std::string typed;
        int replaceAnswer;
        std::vector<std::u16string> asked; // the replace questions
        std::string saved; // the file that holds the picture
    } cases[] = {
        { "named exactly", { "old.bmp" }, "old.bmp", IDYES,
            { u"old.bmp already exists.\nDo you want to replace it?" }, "old.bmp" },
        { "named without the extension", { "plain.bmp" }, "plain", IDYES,
            { u"plain.bmp already exists.\nDo you want to replace it?" }, "plain.bmp" },
        { "named without the extension, kept", { "plain.bmp" }, "plain", IDNO,
            { u"plain.bmp already exists.\nDo you want to replace it?" }, "other.bmp" },
        { "only the bare name there", { "bare" }, "bare", IDNO, {}, "bare.bmp" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const std::string& name : c.planted)
            std::ofstream(folder_ / name) << "old contents";
        ScriptedUser user;
        CCaptureDialog dialog;
        WaitForFrames(user);
        user.AnswerOverwriteWith(c.replaceAnswer)
            .AnswerSaveDialog(PathOf(c.typed))
            .AnswerSaveDialog(PathOf("other"))
            .Command(ID_CAPTURE_SNAPSHOT)
            .PressEscape();
        RunModal(dialog, user);
        std::vector<std::u16string> asked;
        for (const MessageBoxRecord& box : user.messageBoxes()) {
            // Every box must be the Yes/No replace question; its texts are compared as a list,
            // which also checks their count.
            EXPECT_EQ(box.type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
            asked.push_back(box.text);
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(IsGreenShot(folder_ / c.saved));
        for (const std::string& name : c.planted) {
            const std::vector<char> bytes = ReadAll(folder_ / name);
            // Only the saved file may differ; every other planted file keeps its text.
            if (name != c.saved) {
                EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old contents") << name;
            }
        }
    }
}

TEST_F(SnapshotTest, NoFrameOrACancelledDialogWritesNothing) {
    // With rgbPath off the camera delivers no frame that can be shown, so the snapshot has nothing
    // to save.
    VirtualCamera noRgb = Camera("Odd");
    noRgb.rgbPath = false;
    for (bool connected : { false, true }) {
        SCOPED_TRACE(connected ? "cancelled" : "no frame");
        UseCameras({ connected ? Camera("Front") : noRgb });
        ScriptedUser user;
        CCaptureDialog dialog;
        // Only the connected camera ever delivers frames to wait for.
        if (connected)
            WaitForFrames(user);
        user.CancelSaveDialog().Command(ID_CAPTURE_SNAPSHOT).PressEscape();
        RunModal(dialog, user);
        EXPECT_TRUE(fs::is_empty(folder_));
        // Only the camera that cannot be shown is told, at start-up.
        EXPECT_EQ(Texts(user),
            connected ? std::vector<std::u16string> {}
                      : std::vector<std::u16string> {
                          u"The camera \"Odd\" delivers Bayer BGGR 8-bit, which Camlark cannot "
                          u"show." });
        // Without a frame the dialog is never shown.
        EXPECT_EQ(user.saveDialogs().size(), connected ? 1u : 0u);
    }
}

TEST_F(SnapshotTest, WithoutAGraphTheCommandDoesNothing) {
    // Creating the filter graph fails, so the dialog runs without one.
    platform::testing::InjectFault("CoCreateInstance", E_FAIL, { u"CLSID_FilterGraph" });
    ScriptedUser user;
    CCaptureDialog dialog;
    user.Command(ID_CAPTURE_SNAPSHOT).PressEscape();
    RunModal(dialog, user);
    // The single box is the creation failure; the snapshot shows neither a message nor a save
    // dialog.
    EXPECT_EQ(user.messageBoxes().size(), 1u); // the creation failure at start-up only
    EXPECT_TRUE(user.saveDialogs().empty());
}

TEST_F(SnapshotTest, AFileThatCannotBeWrittenIsToldAndLeavesNothingBehind) {
    UseCameras({ Camera("Front") });
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    // The folder "missing" does not exist, so the file cannot be created.
    user.AnswerSaveDialog(PathOf("missing/shot.bmp")).Command(ID_CAPTURE_SNAPSHOT);
    // A file size limit makes the pixel write fail part way, as a full disk would.
    user.Do([] { LimitFileSize(1000); })
        .AnswerSaveDialog(PathOf("cut.bmp"))
        .Command(ID_CAPTURE_SNAPSHOT);
    // The limit is lifted inside the script so that nothing after the second snapshot is cut
    // short.
    user.Do([] { LimitFileSize(RLIM_INFINITY); }).PressEscape();
    RunModal(dialog, user);
    // setrlimit holds for the whole process, so the limit is lifted again in case the scripted
    // step never ran.
    LimitFileSize(RLIM_INFINITY);
    std::vector<std::u16string> texts = Texts(user);
    // At least two texts must exist before front() and back() are read.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_NE(texts.front().find(u"can not be created"), std::u16string::npos);
    EXPECT_NE(texts.back().find(u"could not be written completely"), std::u16string::npos);
    // An empty folder shows that the cut-off cut.bmp was removed, not left half written.
    EXPECT_TRUE(fs::is_empty(folder_));
}

// What is at the chosen name before a snapshot, and what must be there after it.
struct TargetCase {
    const char* label;
    // A case that sets this is skipped unless the effective user id is 0.
    bool needsRoot;
    std::function<void(const fs::path& folder)> plant;
    std::string chosen; // as typed; a name without ".bmp" gets it
    // The name after ".bmp" is added; it goes into the expected message through PathOf.
    std::string saved;
    // The file size limit set just before the save dialog is answered.
    rlim_t fileLimit; // RLIM_INFINITY for a disk with room
    const char16_t* toldAfterName; // the message's end after the name; null when nothing is told
    // The whole folder listing afterwards, so no stray temporary file may remain.
    std::set<std::string> namesAfter;
    // Runs last and checks what the planted entry holds or still is.
    std::function<void(const fs::path& folder)> check;
};

// googletest prints a parameter with this instead of dumping its bytes.
void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.label;
}

bool IsBitmap(const fs::path& path) {
    return !QImage(QString::fromStdString(path.string())).isNull();
}

// lstat does not follow links, so a link reports S_IFLNK rather than its target's type; a path
// that cannot be read gives 0.
mode_t KindOf(const fs::path& path) {
    struct stat info { };
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// ContentOf must later read back exactly "old content".
void PlantOld(const fs::path& path) {
    std::ofstream(path) << "old content";
}

class SnapshotTargetTest : public SnapshotTest, public testing::WithParamInterface<TargetCase> { };

// Only MB_OK boxes are collected below, so a Yes/No replace question does not count as a message.
TEST_P(SnapshotTargetTest, NeverLosesWhatWasThereAndTellsWhy) {
    const TargetCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0)
        GTEST_SKIP() << "planting a device node needs root";
    c.plant(folder_);
    UseCameras({ Camera("Front", "green") });
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    user.Do([&] { LimitFileSize(c.fileLimit); })
        .AnswerSaveDialog(PathOf(c.chosen))
        .Command(ID_CAPTURE_SNAPSHOT)
        .Do([] { LimitFileSize(RLIM_INFINITY); })
        .PressEscape();
    RunModal(dialog, user);
    // Lifted again because the scripted lift may not have run, and the limit holds for the whole
    // process.
    LimitFileSize(RLIM_INFINITY);
    std::vector<std::u16string> told;
    for (const MessageBoxRecord& box : user.messageBoxes())
        if ((box.type & MB_TYPEMASK) == MB_OK)
            told.push_back(box.text);
    if (c.toldAfterName)
        EXPECT_EQ(told,
            std::vector<std::u16string> { u"The snapshot could not be saved: the file "
                + PathOf(c.saved) + c.toldAfterName });
    else
        EXPECT_TRUE(told.empty());
    EXPECT_EQ(NamesIn(folder_), c.namesAfter);
    c.check(folder_);
}

// The last lambda names each test by its label, which is why the labels use underscores.
INSTANTIATE_TEST_SUITE_P(Targets, SnapshotTargetTest,
    testing::Values(
        TargetCase { "fifo", false,
            [](const fs::path& f) { ASSERT_EQ(mkfifo((f / "pipe.bmp").c_str(), 0644), 0); },
            "pipe.bmp", "pipe.bmp", RLIM_INFINITY,
            u" can not be created. It is not a regular file.", { "pipe.bmp" },
            [](const fs::path& f) { EXPECT_EQ(KindOf(f / "pipe.bmp"), mode_t { S_IFIFO }); } },
        TargetCase { "device_node", true,
            [](const fs::path& f) {
                // A failing ASSERT here returns only from this lambda; the failure is still
                // recorded.
                ASSERT_EQ(mknod((f / "x.bmp").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
            },
            "x.bmp", "x.bmp", RLIM_INFINITY, u" can not be created. It is not a regular file.",
            { "x.bmp" },
            [](const fs::path& f) { EXPECT_EQ(KindOf(f / "x.bmp"), mode_t { S_IFCHR }); } },
        TargetCase { "a_file_where_the_folder_should_be", false,
            [](const fs::path& f) { std::ofstream(f / "plain") << "a file"; }, "plain/shot.bmp",
            "plain/shot.bmp", RLIM_INFINITY, u" can not be created. Not a directory.", { "plain" },
            [](const fs::path& f) { EXPECT_EQ(ContentOf(f / "plain"), "a file"); } },
        TargetCase { "folder", false,
            [](const fs::path& f) { fs::create_directory(f / "dir.bmp"); }, "dir.bmp", "dir.bmp",
            RLIM_INFINITY, u" can not be created. It is not a regular file.", { "dir.bmp" },
            [](const fs::path& f) { EXPECT_TRUE(fs::is_empty(f / "dir.bmp")); } },
        TargetCase { "old_file_on_a_full_disk", false,
            [](const fs::path& f) { PlantOld(f / "old.bmp"); }, "old.bmp", "old.bmp", 1000,
            u" could not be written completely. The disk is full.", { "old.bmp" },
            [](const fs::path& f) { EXPECT_EQ(ContentOf(f / "old.bmp"), "old content"); } },
        TargetCase { "link_whose_target_is_on_a_full_disk", false,
            [](const fs::path& f) {
                // The relative link target resolves inside the folder, so link.bmp points at
                // real.bmp.
                PlantOld(f / "real.bmp");
                fs::create_symlink("real.bmp", f / "link.bmp");
            },
            "link.bmp", "link.bmp", 1000, u" could not be written completely. The disk is full.",
            { "link.bmp", "real.bmp" },
            [](const fs::path& f) {
                // The link must stay a link and its target keep its old text, since the write
                // could not complete.
                EXPECT_EQ(KindOf(f / "link.bmp"), mode_t { S_IFLNK });
                EXPECT_EQ(ContentOf(f / "real.bmp"), "old content");
            } },
        TargetCase { "link_whose_target_is_replaced", false,
            [](const fs::path& f) {
                // "link" gets ".bmp", so the picture is written through link.bmp into real.bmp.
                PlantOld(f / "real.bmp");
                fs::create_symlink("real.bmp", f / "link.bmp");
            },
            "link", "link.bmp", RLIM_INFINITY, nullptr, { "link.bmp", "real.bmp" },
            [](const fs::path& f) {
                // The link stays a link, while real.bmp now holds the bitmap.
                EXPECT_EQ(KindOf(f / "link.bmp"), mode_t { S_IFLNK });
                EXPECT_TRUE(IsBitmap(f / "real.bmp"));
            } },
        TargetCase { "quotes_in_the_name", false, [](const fs::path&) {}, "quo'te\"d",
            "quo'te\"d.bmp", RLIM_INFINITY, nullptr, { "quo'te\"d.bmp" },
            [](const fs::path& f) { EXPECT_TRUE(IsBitmap(f / "quo'te\"d.bmp")); } },
        TargetCase { "leading_dash_and_blank", false, [](const fs::path&) {}, " -shot",
            " -shot.bmp", RLIM_INFINITY, nullptr, { " -shot.bmp" },
            [](const fs::path& f) { EXPECT_TRUE(IsBitmap(f / " -shot.bmp")); } }),
    [](const auto& info) { return std::string(info.param.label); });

// For 0, 3 and 921600 pixel bytes, bfSize must be that count plus 54 and bfOffBits must be 54.
TEST(BitmapFileTest, HeaderCountsTheFrameBehindBothHeaders) {
    for (DWORD frame : { 0u, 3u, 921600u }) {
        BITMAPFILEHEADER header = MakeBitmapFileHeader(frame);
        // The header is packed: its fields are read into aligned values before comparing.
        WORD type = header.bfType;
        DWORD size = header.bfSize;
        WORD reserved1 = header.bfReserved1;
        WORD reserved2 = header.bfReserved2;
        DWORD offset = header.bfOffBits;
        // Stored little-endian, 0x4D42 is the bytes 'B' then 'M' checked in the first snapshot
        // test.
        EXPECT_EQ(type, 0x4D42);
        EXPECT_EQ(size, frame + 54);
        EXPECT_EQ(reserved1, 0);
        EXPECT_EQ(reserved2, 0);
        EXPECT_EQ(offset, 54u);
    }
}

} // namespace
} // namespace camlark::test
