// Capture › Formats: the choices of what recordings and pictures are saved as, made with the
// keyboard alone or by hand, kept for the next run, and H.264 greyed where no encoder works.
#include <filesystem>
#include <fstream>

#include "devices/kept_formats.h"
#include "platform/testing/faults.h"
#include "resources/resource.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

// Fixture for the Capture › Formats tests; KeptFile gives the path under the test's takes folder
// where the chosen formats would be written, so a test can check that nothing was written.
class FormatsTest : public CamlarkTest {
protected:
    fs::path KeptFile() const { return takesFolder_ / "config" / "camlark" / "formats.conf"; }
};

// The recordings list opens on its first item, so one Down moves to the second, which the listed
// names show is H.264. Return accepts the Formats dialog and Escape then ends the capture dialog.
// The choice must reach the kept file and a new dialog, while the picture type keeps its default
// Bmp.
TEST_F(FormatsTest, DownAndReturnChooseH264AndTheNextRunStartsWithIt) {
    UseCameras({ Camera("Front", "blue", 160, 120) });
    std::vector<std::u16string> listed;
    {
        ScriptedUser user;
        CCaptureDialog dialog;
        // The steps run only once RunModal starts the capture dialog's loop, so the Formats dialog
        // is open when the Do step reads its list.
        user.Command(ID_CAPTURE_FORMATS)
            .Do([&] {
                // The list is read before Down is pressed, so it shows every offered kind in
                // order, not just the one chosen.
                listed = platform::testing::ListBoxItems(
                    ScriptedUser::ActiveWindow()->m_hWnd, IDC_RECORDINGS_LIST);
            })
            .PressDown()
            .PressEnter()
            .PressEscape();
        RunModal(dialog, user);
        // No message box came up, so Return was taken as OK with nothing refused.
        EXPECT_TRUE(Texts(user).empty());
    }
    EXPECT_EQ(listed,
        (std::vector<std::u16string> { u"The camera's own frames (AVI)", u"H.264 (MP4 or MKV)" }));
    EXPECT_EQ(ReadKeptFormats().recording, RecordingKind::H264);
    // This dialog is never run, so the H.264 it shows must have been read from the kept file when
    // it was built.
    CCaptureDialog next;
    EXPECT_EQ(next.m_formats.recording, RecordingKind::H264);
    EXPECT_EQ(next.m_formats.picture, PictureType::Bmp);
}

// Each index is traced through the checks below: recordings item 1 gives H264, quality item 2
// gives Smallest, and pictures item 2 gives Jpeg, with a JPEG quality of 75.
TEST_F(FormatsTest, EachChoiceIsKeptAndShownAgain) {
    UseCameras({ Camera("Front", "blue", 160, 120) });
    int shownPicture = -1;
    {
        ScriptedUser user;
        CCaptureDialog dialog;
        // After OK the Formats dialog is opened a second time, to see what it shows. The first
        // Escape closes it without a change and the second ends the capture dialog.
        user.Command(ID_CAPTURE_FORMATS)
            .SelectListItem(IDD_FORMATS, IDC_RECORDINGS_LIST, 1)
            .SelectComboItem(IDD_FORMATS, IDC_RECORDING_QUALITY, 2)
            .SelectListItem(IDD_FORMATS, IDC_PICTURES_LIST, 2)
            .SetText(IDD_FORMATS, IDC_JPEG_QUALITY, u"75")
            .Click(IDD_FORMATS, IDOK)
            .Command(ID_CAPTURE_FORMATS)
            .Do([&] {
                // Read in the second Formats dialog, so a 2 here means the kept Jpeg choice is
                // selected again on opening.
                shownPicture = platform::testing::ListBoxSelection(
                    ScriptedUser::ActiveWindow()->m_hWnd, IDC_PICTURES_LIST);
            })
            .PressEscape()
            .PressEscape();
        RunModal(dialog, user);
    }
    EXPECT_EQ(shownPicture, 2);
    const KeptFormats kept = ReadKeptFormats();
    EXPECT_EQ(kept.recording, RecordingKind::H264);
    EXPECT_EQ(kept.quality, H264Quality::Smallest);
    EXPECT_EQ(kept.picture, PictureType::Jpeg);
    EXPECT_EQ(kept.jpegQuality, 75);
}

// 101 is one past the accepted range. OK is refused with one message, the Formats dialog stays
// open, nothing is written, and the dialog keeps its default quality of 90.
TEST_F(FormatsTest, AJpegQualityOutsideOneToAHundredIsRefused) {
    UseCameras({ Camera("Front", "blue", 160, 120) });
    ScriptedUser user;
    CCaptureDialog dialog;
    // Because OK is refused, two Escapes are needed: one closes Formats and one closes the capture
    // dialog.
    user.Command(ID_CAPTURE_FORMATS)
        .SetText(IDD_FORMATS, IDC_JPEG_QUALITY, u"101")
        .Click(IDD_FORMATS, IDOK)
        .PressEscape()
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(Texts(user).size(), 1u);
    EXPECT_FALSE(fs::exists(KeptFile()));
    EXPECT_EQ(dialog.m_formats.jpegQuality, 90);
}

// CoCreateInstance is made to fail with class-not-registered for the H.264 compressor only. The
// recordings list and its quality box must then be disabled, and the reason label must say which
// packages carry the missing parts.
TEST_F(FormatsTest, WithoutAnEncoderH264IsGreyedWithTheReason) {
    UseCameras({ Camera("Front", "blue", 160, 120) });
    platform::testing::InjectFault(
        "CoCreateInstance", REGDB_E_CLASSNOTREG, { u"CLSID_H264Compressor" });
    ScriptedUser user;
    CCaptureDialog dialog;
    bool listEnabled = true;
    bool qualityEnabled = true;
    CString reason;
    // The controls are read while Formats is the active window. Return then accepts it, yet
    // CameraFrames is still what gets kept, since the greyed list could not change.
    user.Command(ID_CAPTURE_FORMATS)
        .Do([&] {
            CWnd* formats = ScriptedUser::ActiveWindow();
            listEnabled = formats->GetDlgItem(IDC_RECORDINGS_LIST)->IsWindowEnabled();
            qualityEnabled = formats->GetDlgItem(IDC_RECORDING_QUALITY)->IsWindowEnabled();
            reason = formats->GetDlgItemText(IDC_H264_REASON);
        })
        .PressEnter()
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_FALSE(listEnabled);
    EXPECT_FALSE(qualityEnabled);
    EXPECT_EQ(reason.str(),
        u"No H.264 encoder works on this machine (x264 comes with gstreamer1.0-plugins-ugly, the "
        u"H.264 parser with gstreamer1.0-plugins-bad).");
    EXPECT_EQ(ReadKeptFormats().recording, RecordingKind::CameraFrames);
}

// A full round trip must give back equal values. The cases show how the parser treats input it
// cannot use. An unknown picture name (tiff) and a quality of 0 each fall back to the defaults. An
// unknown key such as later is passed over, and a comment line before the section is allowed. Text
// with no section at all yields nothing.
TEST(KeptFormatsText, ReadsBackWhatItWritesAndLeavesWhatItDoesNotKnow) {
    KeptFormats formats;
    formats.recording = RecordingKind::H264;
    formats.quality = H264Quality::High;
    formats.picture = PictureType::Png;
    formats.jpegQuality = 42;
    // The four fields written here all differ from the defaults (CameraFrames, Good, Bmp, 90), so
    // a field the text leaves out would make the comparison fail.
    EXPECT_EQ(ParseKeptFormats(KeptFormatsText(formats)), formats);
    struct Case {
        const char* text;
        KeptFormats expected;
    } cases[] = {
        { "[formats]\npictures = tiff\njpeg quality = 0\n", KeptFormats {} },
        { "[formats]\njpeg quality = 100\nlater = 1\n",
            KeptFormats { RecordingKind::CameraFrames, H264Quality::Good, PictureType::Bmp, 100 } },
        { "# mine\n[formats]\nrecordings = h264\n",
            KeptFormats { RecordingKind::H264, H264Quality::Good, PictureType::Bmp, 90 } },
    };
    for (const Case& row : cases)
        EXPECT_EQ(ParseKeptFormats(row.text), row.expected) << row.text;
    EXPECT_FALSE(ParseKeptFormats("not a settings file\n"));
}

} // namespace
} // namespace camlark::test
