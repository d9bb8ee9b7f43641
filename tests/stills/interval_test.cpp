// Interval capture: the folder, the timer, the time-of-day names and ticks inside other dialogs.
#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/testing/test_clock.h"
#include "platform/window/file_dialog.h"
#include "resources/resource.h"
#include "stills/interval_names.h"
#include "tests/stills/stills_files.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

// Tests here fix the clock so that tick names are known in advance. The clock is reset before the
// base tear-down so that no later test inherits a frozen time.
class IntervalTest : public CamlarkTest {
protected:
    void TearDown() override {
        platform::testing::ResetClock();
        CamlarkTest::TearDown();
    }
};

// A fixed local time of day on some day.
time_t LocalTimeOf(int hour, int minute, int second) {
    // mktime reads a zeroed tm with a year counted from 1900 and a month counted from 0, so 11 is
    // December.
    struct tm local { };
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 16;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A value of -1 lets mktime decide daylight saving, so the time_t maps back to the given hour,
    // minute and second in local time.
    local.tm_isdst = -1;
    return mktime(&local);
}

// The clock is frozen at 14:05:09, so every tick writes 14-05-09.bmp. Deleting the file after the
// first tick and waiting for it again shows that a later tick writes it again. The final listing
// of one file shows that the later tick replaced it.
TEST_F(IntervalTest, TicksWriteTimeOfDayNamesIntoTheFolderAndAlaterTickReplaces) {
    UseCameras({ Camera("Front", "red") });
    platform::testing::SetClock(LocalTimeOf(14, 5, 9));
    ScriptedUser user;
    CCaptureDialog dialog;
    UINT startState = 0;
    UINT stopState = 0;
    WaitForFrames(user);
    user.AnswerSaveDialog(PathOf("shots")).Command(ID_INTERVAL_START);
    user.WaitUntil([&] { return fs::exists(folder_ / "shots" / "14-05-09.bmp"); }, 10000)
        .Do([&] {
            startState = MenuState(dialog, ID_INTERVAL_START);
            stopState = MenuState(dialog, ID_INTERVAL_STOP);
            // With the file gone, the next WaitUntil can only succeed through a fresh tick.
            fs::remove(folder_ / "shots" / "14-05-09.bmp");
        })
        .WaitUntil([&] { return fs::exists(folder_ / "shots" / "14-05-09.bmp"); }, 10000)
        .Command(ID_INTERVAL_STOP)
        .Do([&] {
            // After Stop, the menu is back to idle: Start enabled, Stop grayed.
            EXPECT_EQ(MenuState(dialog, ID_INTERVAL_START), MF_ENABLED);
            EXPECT_EQ(MenuState(dialog, ID_INTERVAL_STOP), MF_GRAYED);
        })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(startState, MF_GRAYED);
    EXPECT_EQ(stopState, MF_ENABLED);
    EXPECT_EQ(dialog.m_snapshotFolder, CString(PathOf("shots")));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_ / "shots"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "14-05-09.bmp" });
    QImage image(QString::fromStdString((folder_ / "shots" / "14-05-09.bmp").string()));
    ASSERT_FALSE(image.isNull());
    // QImage::pixel carries alpha in its top byte, so it is masked to RGB before being compared
    // with the red camera's colour.
    EXPECT_PRED2(ColoursNear, static_cast<long>(image.pixel(3, 3) & 0xFFFFFF), 0xFF0000);
    EXPECT_TRUE(user.messageBoxes().empty());
}

// The first start makes a 500 timer. Setting one minute during capture must not touch that timer:
// a tick still arrives afterwards. The restart makes one 60000 timer. The total of two SetTimer
// calls shows that Set Interval made none. No file within 1500 of the restart shows that the first
// tick waits a full period.
TEST_F(IntervalTest, TheTimerTakesTheIntervalInForceAtStartAndWaitsAWholePeriodFirst) {
    UseCameras({ Camera("Front") });
    const fs::path shots = folder_ / "shots";
    ScriptedUser user;
    CCaptureDialog dialog;
    int timersAtFirstStart = 0;
    std::set<std::string> namesAfterRestart;
    // Removes each file but keeps the folder, so fs::is_empty and NamesIn still have a folder to
    // read.
    const auto clearShots = [&] {
        for (const auto& entry : fs::directory_iterator(shots))
            fs::remove(entry.path());
    };
    WaitForFrames(user);
    user.AnswerSaveDialog(PathOf("shots"))
        .Command(ID_INTERVAL_START)
        .Do([&] { timersAtFirstStart = platform::testing::CallCount("SetTimer", u"500"); })
        // A new interval while capture runs waits for the next start: ticks keep coming.
        .Command(ID_INTERVAL_SET)
        .SetText(IDD_SET_INTERVAL, IDC_MINUTES, u"1")
        .Click(IDD_SET_INTERVAL, IDOK)
        .Do(clearShots)
        .WaitUntil([&] { return !fs::is_empty(shots); }, 10000)
        .Command(ID_INTERVAL_STOP)
        .Do(clearShots)
        .AnswerSaveDialog(PathOf("shots"))
        .Command(ID_INTERVAL_START)
        // A minute's timer gives nothing in its first seconds.
        .Wait(1500)
        .Do([&] { namesAfterRestart = NamesIn(shots); })
        .Command(ID_INTERVAL_STOP)
        .PressEscape();
    RunModal(dialog, user);
    // Counted inside the script, right after the first start, so the restart's call is not
    // included.
    EXPECT_EQ(timersAtFirstStart, 1);
    EXPECT_EQ(platform::testing::CallCount("SetTimer", u"60000"), 1);
    EXPECT_EQ(platform::testing::CallCount("SetTimer"), 2);
    EXPECT_TRUE(namesAfterRestart.empty());
    EXPECT_TRUE(user.messageBoxes().empty());
}

// A folder that already exists, with a file in it, must neither fail the start nor be emptied.
TEST_F(IntervalTest, AnExistingFolderIsUsedAsItIs) {
    UseCameras({ Camera("Front") });
    fs::create_directories(folder_ / "existing");
    std::ofstream(folder_ / "existing" / "keep.txt") << "kept";
    ScriptedUser user;
    CCaptureDialog dialog;
    user.AnswerSaveDialog(PathOf("existing"))
        .Command(ID_INTERVAL_START)
        .Command(ID_INTERVAL_STOP)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(user.messageBoxes().empty());
    // A non-zero timer id shows that capture really started in the existing folder.
    EXPECT_NE(dialog.m_timerId, 0u);
    EXPECT_TRUE(fs::exists(folder_ / "existing" / "keep.txt"));
    // The real dialog answers with an existing folder only when asked to.
    ASSERT_EQ(user.saveDialogs().size(), 1u);
    // The save dialog was asked to accept folders; the comment above notes that the real dialog
    // needs OFN_ALLOWFOLDER to answer with one.
    EXPECT_EQ(
        user.saveDialogs()[0].flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ALLOWFOLDER);
}

TEST_F(IntervalTest, AFolderThatCannotBeCreatedIsToldAndTheMenuStaysIdle) {
    // A regular file named "a file" makes two cases fail: creating a folder over it, and creating
    // a folder beneath it.
    std::ofstream(folder_ / "a file") << "x";
    struct Case {
        std::string chosen;
        const char16_t* text;
    } cases[] = {
        { "missing/child", u"Directory not created.  Path not found." },
        { "a file", u"Directory not created.  File exists." },
        { "a file/child", nullptr }, // told with the folder and Linux's reason
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.chosen);
        ScriptedUser user;
        CCaptureDialog dialog;
        UINT startState = 0;
        user.AnswerSaveDialog(PathOf(row.chosen))
            .Command(ID_INTERVAL_START)
            .Do([&] { startState = MenuState(dialog, ID_INTERVAL_START); })
            .PressEscape();
        RunModal(dialog, user);
        // For "a file/child" the expected message is the fixed prefix, then the full path, then ":
        // Not a directory.".
        const std::u16string told = row.text
            ? std::u16string(row.text)
            : u"Directory not created.  " + PathOf(row.chosen) + u": Not a directory.";
        // back() takes the last box shown, which is the one reporting the folder failure.
        EXPECT_EQ(Texts(user).back(), told);
        // Start is still enabled after the failed start and no timer id was kept, so the menu
        // never left idle.
        EXPECT_EQ(startState, MF_ENABLED);
        EXPECT_EQ(dialog.m_timerId, 0u);
        // The folder is remembered even though it could not be made.
        EXPECT_EQ(dialog.m_snapshotFolder, CString(PathOf(row.chosen)));
    }
}

// SetTimer fails with E_FAIL. Exactly one box must appear, with the same text as its caption and
// an exclamation icon. The folder was still created, and Stop is enabled even though no timer
// exists.
TEST_F(IntervalTest, ATimerThatCannotBeMadeIsToldInItsOwnBoxAndTheMenuStillRuns) {
    platform::testing::InjectFault("SetTimer", E_FAIL);
    ScriptedUser user;
    CCaptureDialog dialog;
    UINT stopState = 0;
    user.AnswerSaveDialog(PathOf("folder"))
        .Command(ID_INTERVAL_START)
        .Do([&] { stopState = MenuState(dialog, ID_INTERVAL_STOP); })
        .PressEscape();
    RunModal(dialog, user);
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    const MessageBoxRecord& box = user.messageBoxes()[0];
    EXPECT_EQ(box.text, u"Timer Creation Error");
    EXPECT_EQ(box.caption, u"Timer Creation Error");
    EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(stopState, MF_ENABLED);
    EXPECT_TRUE(fs::is_directory(folder_ / "folder"));
}

TEST_F(IntervalTest, WithoutAFrameTicksWriteNothingAndTellItOnce) {
    VirtualCamera camera = Camera("Odd");
    // Without the RGB path, the camera delivers Bayer BGGR 8-bit. One box reports this at start
    // and one box reports the failed snapshot, even though at least two ticks fail.
    camera.rgbPath = false;
    UseCameras({ camera });
    ScriptedUser user;
    CCaptureDialog dialog;
    UINT stopState = 0;
    // At 500 ms, 1200 ms hold at least two ticks.
    user.AnswerSaveDialog(PathOf("empty"))
        .Command(ID_INTERVAL_START)
        .Wait(1200)
        .Do([&] { stopState = MenuState(dialog, ID_INTERVAL_STOP); })
        .Command(ID_INTERVAL_STOP)
        .PressEscape();
    RunModal(dialog, user);
    // No tick wrote anything, not even an empty or partial file.
    EXPECT_TRUE(fs::is_empty(folder_ / "empty"));
    EXPECT_EQ(Texts(user),
        (std::vector<std::u16string> {
            u"The camera \"Odd\" delivers Bayer BGGR 8-bit, which Camlark cannot show.",
            u"The snapshot could not be saved: the camera gave no picture." }));
    EXPECT_EQ(stopState, MF_ENABLED);
}

// A tick's file that cannot be written, how it comes right again, and what the user is told.
struct TickFailureCase {
    // The label names the case in test output and in the generated test name.
    const char* label;
    // Puts something at the tick's file name before capture starts.
    std::function<void(const fs::path& name)> plant;
    // This limit is applied around the failing ticks and lifted before repair.
    rlim_t fileLimit; // RLIM_INFINITY for a disk with room
    // Runs while the ticks are failing, to check that whatever was planted is untouched.
    std::function<void(const fs::path& name)> checkWhileFailing;
    // Removes the cause of the failure so that a later tick can succeed.
    std::function<void(const fs::path& name)> repair;
    // The part of the expected message that comes after the file's path.
    const char16_t* toldAfterName;
};

// gtest prints this label for a parameter instead of the struct's raw bytes.
void PrintTo(const TickFailureCase& c, std::ostream* out) {
    *out << c.label;
}

class IntervalFailureTest : public IntervalTest,
                            public testing::WithParamInterface<TickFailureCase> { };

// Three ticks fail, yet one box is shown, Stop stays enabled, and the only name in the folder is
// the planted one, so no temporary or partial file is left. After the repair, ticks go on and
// write a readable picture at the same name.
TEST_P(IntervalFailureTest, IsToldOnceLeavesNoPartialFileAndKeepsTrying) {
    const TickFailureCase& c = GetParam();
    UseCameras({ Camera("Front", "red") });
    platform::testing::SetClock(LocalTimeOf(14, 5, 9));
    fs::create_directory(folder_ / "shots");
    const fs::path name = folder_ / "shots" / "14-05-09.bmp";
    c.plant(name);
    ScriptedUser user;
    CCaptureDialog dialog;
    UINT stopState = 0;
    std::set<std::string> namesWhileFailing;
    WaitForFrames(user);
    // At 500 ms, 1700 ms hold three ticks.
    user.Do([&] { LimitFileSize(c.fileLimit); })
        .AnswerSaveDialog(PathOf("shots"))
        .Command(ID_INTERVAL_START)
        .Wait(1700)
        .Do([&] {
            // The limit is lifted before the checks and the repair, so the next tick can write.
            LimitFileSize(RLIM_INFINITY);
            stopState = MenuState(dialog, ID_INTERVAL_STOP);
            namesWhileFailing = NamesIn(folder_ / "shots");
            c.checkWhileFailing(name);
            c.repair(name);
        })
        .WaitUntil([&] { return !QImage(QString::fromStdString(name.string())).isNull(); }, 10000)
        .Command(ID_INTERVAL_STOP)
        .PressEscape();
    RunModal(dialog, user);
    // Lifted again in case the script ended before its own Do ran, so later tests are not limited.
    LimitFileSize(RLIM_INFINITY);
    EXPECT_EQ(Texts(user),
        std::vector<std::u16string> { u"The snapshot could not be saved: the file "
            + PathOf("shots/14-05-09.bmp") + c.toldAfterName });
    EXPECT_EQ(stopState, MF_ENABLED);
    EXPECT_EQ(namesWhileFailing, std::set<std::string> { "14-05-09.bmp" });
    EXPECT_EQ(NamesIn(folder_ / "shots"), std::set<std::string> { "14-05-09.bmp" });
}

// The full_disk case plants old content and limits files to 1000; lifting the limit is its repair.
// The fifo case plants a FIFO and removes it to repair.
INSTANTIATE_TEST_SUITE_P(Ticks, IntervalFailureTest,
    testing::Values(
        TickFailureCase { "full_disk",
            [](const fs::path& name) { std::ofstream(name) << "old content"; }, 1000,
            [](const fs::path& name) { EXPECT_EQ(ContentOf(name), "old content"); },
            [](const fs::path&) {}, u" could not be written completely. The disk is full." },
        TickFailureCase { "fifo_at_the_name",
            [](const fs::path& name) { ASSERT_EQ(mkfifo(name.c_str(), 0644), 0); }, RLIM_INFINITY,
            [](const fs::path& name) {
                struct stat info { };
                // lstat looks at the entry itself, so this checks that the FIFO is still in place
                // rather than replaced.
                ASSERT_EQ(lstat(name.c_str(), &info), 0);
                EXPECT_TRUE(S_ISFIFO(info.st_mode));
            },
            [](const fs::path& name) { fs::remove(name); },
            u" can not be created. It is not a regular file." }),
    [](const auto& info) { return std::string(info.param.label); });

// Only the first GetCurrentBuffer call fails. While its box is held open for 2000, at least four
// frame requests show that ticks kept coming, the file shows that they kept writing, and one text
// shows that they added no boxes.
TEST_F(IntervalTest, TicksGoOnWritingWhileTheBoxOfAFailedTickIsOpen) {
    UseCameras({ Camera("Front", "red") });
    platform::testing::SetClock(LocalTimeOf(14, 5, 9));
    platform::testing::InjectFault(
        "ISampleGrabber::GetCurrentBuffer", E_FAIL, { .argument = {}, .occurrence = 1 });
    const fs::path name = folder_ / "shots" / "14-05-09.bmp";
    ScriptedUser user;
    CCaptureDialog dialog;
    int framesAsked = 0;
    bool writtenWhileOpen = false;
    WaitForFrames(user);
    // At 500 ms, the two seconds the box is open hold three ticks at the least.
    user.HoldMessageBoxes(2000)
        .AnswerSaveDialog(PathOf("shots"))
        .Command(ID_INTERVAL_START)
        .WaitUntil([&] { return !user.messageBoxes().empty(); }, 10000)
        .Do([&] {
            framesAsked = platform::testing::CallCount("ISampleGrabber::GetCurrentBuffer");
            writtenWhileOpen = !QImage(QString::fromStdString(name.string())).isNull();
        })
        .Command(ID_INTERVAL_STOP)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_GE(framesAsked, 4);
    EXPECT_TRUE(writtenWhileOpen);
    EXPECT_EQ(Texts(user),
        std::vector<std::u16string> {
            u"The snapshot could not be saved: the camera gave no picture." });
}

// Two causes, a failed frame and a FIFO at the name, give two boxes, no matter how many ticks each
// one spoils. Removing the FIFO lets a later tick write, and at least six frame requests show that
// ticks went on.
TEST_F(IntervalTest, EachCauseIsToldInOneBoxHoweverManyTicksItSpoils) {
    UseCameras({ Camera("Front", "red") });
    platform::testing::SetClock(LocalTimeOf(14, 5, 9));
    platform::testing::InjectFault(
        "ISampleGrabber::GetCurrentBuffer", E_FAIL, { .argument = {}, .occurrence = 1 });
    fs::create_directory(folder_ / "shots");
    const fs::path name = folder_ / "shots" / "14-05-09.bmp";
    ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
    ScriptedUser user;
    CCaptureDialog dialog;
    WaitForFrames(user);
    // The first tick gets no frame; the ticks after it, while both boxes are open, meet the FIFO.
    user.HoldMessageBoxes(1000)
        .AnswerSaveDialog(PathOf("shots"))
        .Command(ID_INTERVAL_START)
        .WaitUntil([&] { return user.messageBoxes().size() >= 2; }, 10000)
        .Wait(1200)
        .Do([&] { fs::remove(name); })
        .WaitUntil([&] { return !QImage(QString::fromStdString(name.string())).isNull(); }, 10000)
        .Command(ID_INTERVAL_STOP)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(Texts(user),
        (std::vector<std::u16string> {
            u"The snapshot could not be saved: the camera gave no picture.",
            u"The snapshot could not be saved: the file " + PathOf("shots/14-05-09.bmp")
                + u" can not be created. It is not a regular file." }));
    EXPECT_GE(platform::testing::CallCount("ISampleGrabber::GetCurrentBuffer"), 6);
}

// The Set Interval dialog is opened right after start. The file appearing while it is the active
// window shows that ticks run inside that dialog's loop. The first Escape closes that dialog and
// the last one closes the main dialog.
TEST_F(IntervalTest, TicksAreHandledWhileAnotherDialogIsOpen) {
    UseCameras({ Camera("Front", "blue") });
    platform::testing::SetClock(LocalTimeOf(7, 8, 9));
    ScriptedUser user;
    CCaptureDialog dialog;
    bool writtenInsideDialog = false;
    WaitForFrames(user);
    user.AnswerSaveDialog(PathOf("during")).Command(ID_INTERVAL_START).Command(ID_INTERVAL_SET);
    user.WaitUntil([&] { return fs::exists(folder_ / "during" / "07-08-09.bmp"); }, 10000)
        .Do([&] {
            // dynamic_cast gives null when the active window is not a CDialog, which makes the
            // flag false.
            auto* active = dynamic_cast<CDialog*>(ScriptedUser::ActiveWindow());
            writtenInsideDialog = active && active->GetTemplateId() == IDD_SET_INTERVAL;
        })
        .PressEscape()
        .Command(ID_INTERVAL_STOP)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_TRUE(writtenInsideDialog);
}

TEST(IntervalNamesTest, JoinsTheFolderAndTheTimeOfDay) {
    struct tm local { };
    local.tm_hour = 4;
    local.tm_min = 0;
    local.tm_sec = 59;
    // Each part is zero-padded to two digits: 4, 0 and 59 give 04-00-59, joined to the folder with
    // '/'.
    EXPECT_EQ(
        IntervalSnapshotPath(u"/home/me/shots", local), CString(u"/home/me/shots/04-00-59.bmp"));
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 7;
    // A relative folder stays relative.
    EXPECT_EQ(IntervalSnapshotPath(u"rel", local), CString(u"rel/23-59-07.bmp"));
    // The error text names the folder and then the reason for the errno value.
    EXPECT_EQ(DirectoryErrorText(EACCES, u"/home/me/shots"),
        CString(u"Directory not created.  /home/me/shots: Permission denied."));
}

} // namespace
} // namespace camlark::test
