// Camlark's resource script: the dialogs, the menu, the strings and the icon.
#include "platform/window/resources.h"
#include "platform/window/constants.h"
#include "resources/icon_data.h"
#include "resources/resource.h"
#include "resources/version.h"

namespace platform::window {
namespace {

// Each template below gives this face with a point size of 8, together with DS_SHELLFONT.
constexpr const char16_t* kDialogFont = u"MS Shell Dlg";
// The frame of each small dialog: a popup with a caption and a system menu. It has no minimize or
// maximize box; only the main dialog has those.
constexpr DWORD kSmallDialogStyle
    = DS_MODALFRAME | DS_SHELLFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// After the id come the size in dialog units (235 by 55 here), the title, a menu (0 for none), the
// point size, the font, the style and the extended style, and then the controls. Each control
// gives its kind, id, text, position, size and style.
DialogTemplate AboutBox() {
    // An id of -1 marks a control that is not looked up by number. The icon's last field names
    // IDR_MAINFRAME, the icon that ApplicationResources holds. The leading u"" makes the adjacent
    // literals from version.h into one UTF-16 string.
    return { IDD_ABOUTBOX, 235, 55, u"About Camlark", 0, 8, kDialogFont, kSmallDialogStyle, 0,
        {
            { ControlKind::Icon, -1, nullptr, 11, 17, 21, 20, 0, IDR_MAINFRAME },
            { ControlKind::Static, -1, u"Camlark Version 1.0", 40, 10, 119, 8, SS_NOPREFIX },
            // The release the build makes, and its licence.
            { ControlKind::Static, -1, u"" CAMLARK_VERSION ", " CAMLARK_LICENSE " License", 40, 25,
                119, 8, SS_NOPREFIX },
            { ControlKind::DefPushButton, IDOK, u"OK", 178, 7, 50, 16, WS_GROUP | WS_TABSTOP },
        } };
}

// The main window's template has no controls and carries the menu IDR_MENU. WS_VISIBLE shows it as
// it is made, and WS_EX_APPWINDOW gives it a taskbar button.
DialogTemplate MainDialog() {
    return { IDD_CAPTURE_DIALOG, 444, 329, u"Camlark", IDR_MENU, 8, kDialogFont,
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX
            | DS_MODALFRAME | DS_SHELLFONT,
        WS_EX_APPWINDOW, {} };
}

// LBS_NOTIFY makes the list tell its dialog of selections and double clicks. LBS_NOINTEGRALHEIGHT
// keeps the list at the given height instead of a whole number of lines.
DialogTemplate SelectDeviceDialog() {
    return { IDD_SELECT_DEVICE, 222, 90, u"Select Capture Device", 0, 8, kDialogFont,
        kSmallDialogStyle, 0,
        {
            { ControlKind::DefPushButton, IDOK, u"OK", 128, 7, 87, 14, WS_TABSTOP },
            { ControlKind::PushButton, IDCANCEL, u"Cancel", 128, 24, 87, 14, WS_TABSTOP },
            { ControlKind::ListBox, IDC_DEVICE_LIST, nullptr, 7, 7, 113, 76,
                WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT },
            { ControlKind::PushButton, IDC_REFRESH_DEVICES, u"&Refresh Device List", 128, 44, 87,
                14, WS_TABSTOP },
        } };
}

// There are three edit boxes, for hours, minutes and seconds. Each has an up-down control at its
// right edge: the edits end at 54, 112 and 176 across, and the arrows sit at 53, 112 and 176.
// UDS_ARROWKEYS lets the arrow keys step the value.
DialogTemplate SetIntervalDialog() {
    // ES_AUTOHSCROLL lets text wider than the box still be typed.
    constexpr DWORD kEditStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    return { IDD_SET_INTERVAL, 202, 81, u"Set Interval", 0, 8, kDialogFont, kSmallDialogStyle, 0,
        {
            { ControlKind::DefPushButton, IDOK, u"OK", 133, 7, 50, 14, WS_TABSTOP },
            { ControlKind::PushButton, IDCANCEL, u"Cancel", 133, 24, 50, 14, WS_TABSTOP },
            { ControlKind::Static, -1, u"Interval:", 7, 7, 40, 8, 0 },
            { ControlKind::Edit, IDC_HOURS, nullptr, 14, 50, 40, 14, kEditStyle },
            { ControlKind::Static, -1, u":", 66, 50, 8, 8, 0 },
            { ControlKind::Edit, IDC_MINUTES, nullptr, 72, 50, 40, 14, kEditStyle },
            { ControlKind::Static, -1, u":", 132, 50, 8, 8, 0 },
            { ControlKind::Edit, IDC_SECONDS, nullptr, 136, 50, 40, 14, kEditStyle },
            { ControlKind::UpDown, IDC_SECONDS_SPIN, nullptr, 176, 50, 11, 14, UDS_ARROWKEYS },
            { ControlKind::UpDown, IDC_MINUTES_SPIN, nullptr, 112, 50, 11, 14, UDS_ARROWKEYS },
            { ControlKind::UpDown, IDC_HOURS_SPIN, nullptr, 53, 50, 11, 14, UDS_ARROWKEYS },
        } };
}

// The list comes first, so that it has the focus when the dialog opens.
DialogTemplate FormatDialog() {
    // OK is the default push button, so Enter accepts the highlighted format.
    return { IDD_FORMAT, 250, 120, u"Format", 0, 8, kDialogFont, kSmallDialogStyle, 0,
        {
            { ControlKind::ListBox, IDC_FORMAT_LIST, nullptr, 7, 7, 176, 106,
                WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT },
            { ControlKind::DefPushButton, IDOK, u"OK", 191, 7, 52, 14, WS_TABSTOP },
            { ControlKind::PushButton, IDCANCEL, u"Cancel", 191, 24, 52, 14, WS_TABSTOP },
        } };
}

// The list comes first, so that it has the focus when the dialog opens.
DialogTemplate FoundTakesDialog() {
    // Save... is the default button, so Enter saves the selected take. Later carries IDCANCEL, so
    // Esc also leaves the rest for the next start. The heading sits above the list at y 7,
    // although the list comes first in tab order.
    return { IDD_FOUND_TAKES, 330, 132, u"Camlark", 0, 8, kDialogFont, kSmallDialogStyle, 0,
        {
            { ControlKind::ListBox, IDC_FOUND_TAKE_LIST, nullptr, 7, 20, 256, 105,
                WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT },
            { ControlKind::Static, -1, u"Camlark found recordings that were not saved.", 7, 7, 256,
                8, SS_NOPREFIX },
            { ControlKind::DefPushButton, IDC_FOUND_TAKE_SAVE, u"Save...", 271, 20, 52, 14,
                WS_TABSTOP },
            { ControlKind::PushButton, IDC_FOUND_TAKE_DISCARD, u"Discard", 271, 37, 52, 14,
                WS_TABSTOP },
            { ControlKind::PushButton, IDCANCEL, u"Later", 271, 54, 52, 14, WS_TABSTOP },
        } };
}

// The list comes first, so that it has the focus when the dialog opens; the meter below it shows
// how loud the selected microphone is.
DialogTemplate AudioDialog() {
    // The level slider is WS_DISABLED: it shows the level and takes no input.
    return { IDD_AUDIO, 250, 134, u"Audio", 0, 8, kDialogFont, kSmallDialogStyle, 0,
        {
            { ControlKind::ListBox, IDC_MICROPHONE_LIST, nullptr, 7, 7, 176, 94,
                WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT },
            { ControlKind::Static, -1, u"Level:", 7, 110, 30, 8, 0 },
            { ControlKind::Slider, IDC_SOUND_LEVEL, nullptr, 38, 106, 145, 16, WS_DISABLED },
            { ControlKind::DefPushButton, IDOK, u"OK", 191, 7, 52, 14, WS_TABSTOP },
            { ControlKind::PushButton, IDCANCEL, u"Cancel", 191, 24, 52, 14, WS_TABSTOP },
        } };
}

// The recordings' choice comes first, so that it has the focus when the dialog opens.
DialogTemplate FormatsDialog() {
    // The combo box's height of 60 includes its dropped-down list. IDC_H264_REASON starts with no
    // text and is 16 units tall, which is two lines at this font. The recordings list has no
    // WS_VSCROLL.
    return { IDD_FORMATS, 262, 150, u"Formats", 0, 8, kDialogFont, kSmallDialogStyle, 0,
        {
            { ControlKind::ListBox, IDC_RECORDINGS_LIST, nullptr, 7, 18, 188, 24,
                WS_BORDER | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT },
            { ControlKind::Static, -1, u"Recordings:", 7, 7, 188, 8, 0 },
            { ControlKind::Static, -1, u"Quality:", 7, 48, 50, 8, 0 },
            { ControlKind::ComboBox, IDC_RECORDING_QUALITY, nullptr, 60, 46, 80, 60, WS_TABSTOP },
            { ControlKind::Static, IDC_H264_REASON, u"", 7, 62, 188, 16, SS_NOPREFIX },
            { ControlKind::Static, -1, u"Pictures:", 7, 82, 188, 8, 0 },
            { ControlKind::ListBox, IDC_PICTURES_LIST, nullptr, 7, 93, 188, 32,
                WS_BORDER | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT },
            { ControlKind::Static, -1, u"JPEG quality:", 7, 132, 50, 8, 0 },
            { ControlKind::Edit, IDC_JPEG_QUALITY, nullptr, 60, 130, 30, 14,
                WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL },
            { ControlKind::DefPushButton, IDOK, u"OK", 203, 7, 52, 14, WS_TABSTOP },
            { ControlKind::PushButton, IDCANCEL, u"Cancel", 203, 24, 52, 14, WS_TABSTOP },
        } };
}

// Each item is a text, a command id (0 for a submenu) and its subitems. An ampersand marks the
// access key, and the tab puts "F11" in the shortcut column without binding the key.
MenuTemplate MainMenu() {
    return { IDR_MENU,
        {
            { u"&File", 0, { { u"&Exit", ID_FILE_EXIT, {} } } },
            { u"&Capture", 0,
                {
                    { u"&Start", ID_CAPTURE_START, {} },
                    { u"Sto&p", ID_CAPTURE_STOP, {} },
                    { u"Snapsho&t", ID_CAPTURE_SNAPSHOT, {} },
                    { u"&Interval", 0,
                        {
                            { u"&Start", ID_INTERVAL_START, {} },
                            { u"S&top", ID_INTERVAL_STOP, {} },
                            { u"Set &Interval", ID_INTERVAL_SET, {} },
                        } },
                    { u"F&ormats...", ID_CAPTURE_FORMATS, {} },
                } },
            { u"&Device", 0,
                {
                    { u"&Select Capture Device", ID_DEVICE_SELECT, {} },
                    { u"&Properties", ID_DEVICE_PROPERTIES, {} },
                    { u"&Format...", ID_DEVICE_FORMAT, {} },
                    { u"Se&ttings...", ID_DEVICE_SETTINGS, {} },
                    { u"&Audio...", ID_DEVICE_AUDIO, {} },
                } },
            { u"&View", 0,
                { { u"&Full Screen\tF11", ID_VIEW_FULLSCREEN, {} },
                    { u"&Mirror", ID_VIEW_MIRROR, {} } } },
            { u"&Help", 0, { { u"&About Camlark", ID_HELP_ABOUT, {} } } },
        } };
}

} // namespace

// The table is built on the first call and lasts until the program ends, so the reference returned
// stays valid. It holds the dialogs, the menus, the strings and the icons, in that order.
const ResourceTable& ApplicationResources() {
    static const ResourceTable table {
        { AboutBox(), MainDialog(), SelectDeviceDialog(), SetIntervalDialog(), FormatDialog(),
            FoundTakesDialog(), AudioDialog(), FormatsDialog() },
        { MainMenu() },
        { { IDS_ABOUTBOX, u"&About Camlark..." } },
        { { IDR_MAINFRAME, kCamlarkIcon, kCamlarkIconSize } },
    };
    return table;
}

} // namespace platform::window
