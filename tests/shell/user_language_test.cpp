// The program in the user's language: run once with LANG=de_DE.UTF-8 (German.*) and with locales
// it has no catalog for (Untranslated.*), where every text stays as written.
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/window/qt/shown_text.h"
#include "resources/resource.h"
#include "tests/support/camlark_test.h"

using namespace camlark::test;
using MenuItems = std::vector<std::pair<std::u16string, UINT>>;

namespace {

// German and Untranslated only rename the same fixture, so each group of tests can be chosen by
// suite name for its own locale run.
class UserLanguageTest : public CamlarkTest { };
using German = UserLanguageTest;
using Untranslated = UserLanguageTest;

// Menu items as (path, command id) pairs. Nested titles are joined with '/', and entries that open
// a submenu carry id 0, as the expected lists show.
struct MainWindowTexts {
    MenuItems menuBar;
    MenuItems systemMenu;
};

// The menus are read inside a Do step while the main dialog is shown modally; Escape then closes
// it.
MainWindowTexts TextsOfTheMainWindow() {
    ScriptedUser user;
    CCaptureDialog dialog;
    MainWindowTexts texts;
    user.Do([&] {
            texts.menuBar = platform::testing::MenuBarItems(dialog.m_hWnd);
            texts.systemMenu = platform::testing::SystemMenuItems(dialog.m_hWnd);
        })
        .PressEscape();
    RunModal(dialog, user);
    return texts;
}

// Runs a program text through ShownText, the conversion the window layer applies before a text is
// displayed, and returns it for comparison.
std::u16string Shown(const std::u16string& text) {
    return platform::window::ShownText(text).toStdU16String();
}

// The text of the toolkit's own Cancel button, as its message boxes show it.
std::u16string ToolkitCancelText() {
    // An unshown message box is built only to read the label the toolkit gives its standard Cancel
    // button. That label follows the toolkit's own translations, not the program's catalog.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Cancel);
    return box.button(QMessageBox::Cancel)->text().toStdU16String();
}

// Texts the program makes of several, and a text of its own or the user's beside them.
const std::vector<std::pair<std::u16string, std::u16string>> kComposedTexts {
    { u"The camera \"Front\" has stopped working. No such device.\nThe recording so far is "
      u"kept: choose Capture \u203A Stop to save it.",
        u"Die Kamera \u201EFront\u201C funktioniert nicht mehr. No such device.\nDie bisherige "
        u"Aufnahme bleibt erhalten: W\u00E4hlen Sie Aufnahme \u203A Stoppen, um sie zu "
        u"speichern." },
    { u"FriendlyName: Front\nDeviceName: Settings camera\nScreen Size: 640 x 480\nFormat: "
      u"none\nFrame Rate: 30 fps",
        u"Anzeigename: Front\nGer\u00E4tename: Settings camera\nBildgr\u00F6\u00DFe: 640 x "
        u"480\nFormat: keines\nBildrate: 30 fps" },
    { u"The camera refused Grey 8-bit, 640 x 480, 30 fps.\nIt goes on in MJPEG, 320 x 240, "
      u"15 fps.",
        u"Die Kamera hat Graustufen 8 Bit, 640 x 480, 30 fps abgelehnt.\nSie l\u00E4uft weiter "
        u"mit MJPEG, 320 x 240, 15 fps." },
    { u"Please enter an integer between 0 and 59.",
        u"Bitte geben Sie eine ganze Zahl zwischen 0 und 59 ein." },
    { u"The system can not connect the capture output of the device to the AVI multiplexer. The "
      u"AVI multiplexer can not take the picture the device delivers.",
        u"Das System kann den Aufnahmeausgang des Ger\u00E4ts nicht mit dem AVI-Multiplexer "
        u"verbinden. Der AVI-Multiplexer kann das Bild, das das Ger\u00E4t liefert, nicht "
        u"aufnehmen." },
    { u"FriendlyName: Front\nDeviceName: Settings camera\nScreen Size: 640 x 480\nFormat: "
      u"YUY2\nFrame Rate: 30 fps\nSound: Front Microphone\nSound Format: 48000 Hz, 2 channels",
        u"Anzeigename: Front\nGer\u00E4tename: Settings camera\nBildgr\u00F6\u00DFe: 640 x "
        u"480\nFormat: YUY2\nBildrate: 30 fps\nTon: Front Microphone\nTonformat: 48000 Hz, 2 "
        u"Kan\u00E4le" },
    { u"The microphone \"Front Microphone\" can not be opened. It is not connected.\n\nRecord "
      u"without sound?",
        u"Das Mikrofon \u201EFront Microphone\u201C kann nicht ge\u00F6ffnet werden. Es ist nicht "
        u"angeschlossen.\n\nOhne Ton aufnehmen?" },
    { u"1.0.0.1, MIT License", u"1.0.0.1, MIT-Lizenz" },
    { u"Camlark found recordings that were not saved.\n\n2026-12-18 10:20:30, 5 seconds, 1.2 "
      u"MB\n/var/tmp/TFR1.tmp, 0.1 MB, not a recording Camlark can read",
        u"Camlark hat Aufnahmen gefunden, die nicht gespeichert wurden.\n\n2026-12-18 10:20:30, 5 "
        u"Sekunden, 1.2 MB\n/var/tmp/TFR1.tmp, 0.1 MB, keine Aufnahme, die Camlark lesen kann" },
    { u"Front Camera", u"Front Camera" },
    { u"/home/user/Snapshots/10-20-30.bmp", u"/home/user/Snapshots/10-20-30.bmp" },
};

} // namespace

// The whole menu bar is compared in order, so a moved, missing or renumbered item fails. '&' marks
// the access key, and "\tF11" is the shortcut shown beside the full-screen entry.
TEST_F(German, MenusAreGermanWithTheirCommands) {
    const MainWindowTexts texts = TextsOfTheMainWindow();
    EXPECT_EQ(texts.menuBar,
        (MenuItems { { u"&Datei", 0 }, { u"&Datei/&Beenden", ID_FILE_EXIT }, { u"A&ufnahme", 0 },
            { u"A&ufnahme/&Starten", ID_CAPTURE_START }, { u"A&ufnahme/Sto&ppen", ID_CAPTURE_STOP },
            { u"A&ufnahme/Sch&nappschuss", ID_CAPTURE_SNAPSHOT }, { u"A&ufnahme/&Intervall", 0 },
            { u"A&ufnahme/&Intervall/&Starten", ID_INTERVAL_START },
            { u"A&ufnahme/&Intervall/S&toppen", ID_INTERVAL_STOP },
            { u"A&ufnahme/&Intervall/Intervall &festlegen", ID_INTERVAL_SET },
            { u"A&ufnahme/F&ormate...", ID_CAPTURE_FORMATS }, { u"&Ger\u00E4t", 0 },
            { u"&Ger\u00E4t/&Aufnahmeger\u00E4t ausw\u00E4hlen", ID_DEVICE_SELECT },
            { u"&Ger\u00E4t/&Eigenschaften", ID_DEVICE_PROPERTIES },
            { u"&Ger\u00E4t/&Format...", ID_DEVICE_FORMAT },
            { u"&Ger\u00E4t/Einstellun&gen...", ID_DEVICE_SETTINGS },
            { u"&Ger\u00E4t/&Ton...", ID_DEVICE_AUDIO }, { u"&Ansicht", 0 },
            { u"&Ansicht/&Vollbild\tF11", ID_VIEW_FULLSCREEN },
            { u"&Ansicht/&Spiegeln", ID_VIEW_MIRROR }, { u"&Hilfe", 0 },
            { u"&Hilfe/&\u00DCber Camlark", ID_HELP_ABOUT } }));
    // Only the ends of the system menu are checked: the first entry's title, and the about entry
    // last with IDM_ABOUTBOX.
    ASSERT_FALSE(texts.systemMenu.empty());
    EXPECT_EQ(texts.systemMenu.back(),
        (std::pair<std::u16string, UINT>(u"&\u00DCber Camlark...", IDM_ABOUTBOX)));
    EXPECT_EQ(texts.systemMenu.front().first, u"&Wiederherstellen");
}

TEST_F(German, DialogsAreGerman) {
    ScriptedUser user;
    CCaptureDialog dialog;
    platform::testing::WindowFacts facts;
    std::vector<std::u16string> texts;
    // ID_INTERVAL_SET opens the interval dialog, so ActiveWindow in the step is that dialog. The
    // first Escape closes it and the second closes the main dialog, letting RunModal return.
    user.Command(ID_INTERVAL_SET)
        .Do([&] {
            const HWND shown = ScriptedUser::ActiveWindow()->m_hWnd;
            facts = platform::testing::GetWindowFacts(shown);
            for (const platform::testing::ControlFacts& control :
                platform::testing::DialogControls(shown))
                texts.push_back(control.text);
        })
        .PressEscape()
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(facts.caption, u"Intervall festlegen");
    // Only the first three controls are compared. The assertion keeps the slice of three from
    // reading past the end.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(std::vector<std::u16string>(texts.begin(), texts.begin() + 3),
        (std::vector<std::u16string> { u"OK", u"Abbrechen", u"Intervall:" }));
}

// Each written text must come out as its German pair. The last two rows, a device name and a file
// path, must pass through unchanged.
TEST_F(German, ComposedTextsAreGermanAroundWhatTheyHold) {
    for (const auto& [written, german] : kComposedTexts)
        EXPECT_EQ(Shown(written), german);
}

TEST_F(German, TheToolkitSpeaksGermanToo) {
    EXPECT_EQ(ToolkitCancelText(), u"Abbrechen");
}

// The count 22 matches the German list item for item. Index 9 is the tenth item, the
// interval-setting entry, so its English path checks that the nested order is kept too.
TEST_F(Untranslated, TextsStayAsWritten) {
    const MainWindowTexts texts = TextsOfTheMainWindow();
    ASSERT_EQ(texts.menuBar.size(), 22u);
    EXPECT_EQ(texts.menuBar[0].first, u"&File");
    EXPECT_EQ(texts.menuBar[9].first, u"&Capture/&Interval/Set &Interval");
    EXPECT_EQ(texts.systemMenu.back().first, u"&About Camlark...");
    // The same table is reused, but only its written column: without a catalog every text must
    // come back as written.
    for (const auto& [written, german] : kComposedTexts)
        EXPECT_EQ(Shown(written), written);
    EXPECT_EQ(ToolkitCancelText(), u"Cancel");
}
