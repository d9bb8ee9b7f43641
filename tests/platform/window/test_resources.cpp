/*
 * Supplies the resources the window framework's tests build their windows from: five dialog
 * templates, one menu with a nested submenu, two strings and one icon assembled in memory as .ico
 * bytes. ApplicationResources builds the table on its first call and keeps it in a function-local
 * static; the icon bytes are held static too, so the table's pointer into them stays valid. The
 * translation catalogues and composed-text patterns are empty lists, so texts reach the windows as
 * written.
 */
#include "tests/platform/window/test_resources.h"

#include <vector>

#include "platform/window/constants.h"
#include "platform/window/resources.h"
#include "platform/window/translations.h"

using namespace platform::window;
using namespace camlark::test;

namespace {

// Appends the low `bytes` bytes of value, lowest first: 22 with 4 bytes gives 0x16, 0, 0, 0.
void PutLittleEndian(std::vector<unsigned char>& out, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

// A one-image .ico: 16 x 16 pixels at 32 bits, all opaque blue.
std::vector<unsigned char> MakeIco() {
    constexpr unsigned Side = 16;
    constexpr unsigned PixelBytes = Side * Side * 4;
    // Each 16-pixel mask row is 2 bytes, padded to 4, so 16 rows give 64.
    constexpr unsigned MaskBytes = Side * 4; // 1 bit a pixel, rows padded to 4 bytes
    // 40 + 1024 + 64 = 1128 bytes for the header, the pixels and the mask.
    constexpr unsigned ImageBytes = 40 + PixelBytes + MaskBytes;
    std::vector<unsigned char> ico;
    PutLittleEndian(ico, 0, 2); // reserved
    PutLittleEndian(ico, 1, 2); // icon
    PutLittleEndian(ico, 1, 2); // one image
    // Width and height are single bytes in the directory entry; 16 fits.
    ico.push_back(Side);
    ico.push_back(Side);
    ico.push_back(0); // no palette
    ico.push_back(0);
    PutLittleEndian(ico, 1, 2); // planes
    PutLittleEndian(ico, 32, 2); // bits
    PutLittleEndian(ico, ImageBytes, 4);
    // A 6-byte header plus one 16-byte entry puts the image at 6 + 16 = 22, so the whole file is
    // 22 + 1128 = 1150 bytes.
    PutLittleEndian(ico, 22, 4); // offset of the image
    PutLittleEndian(ico, 40, 4); // BITMAPINFOHEADER
    PutLittleEndian(ico, Side, 4);
    PutLittleEndian(ico, Side * 2, 4); // colour and mask
    PutLittleEndian(ico, 1, 2);
    PutLittleEndian(ico, 32, 2);
    // Six zero fields complete the 40-byte header: 4 + 4 + 4 + 2 + 2 + 6 * 4 = 40.
    for (int i = 0; i < 6; ++i)
        PutLittleEndian(ico, 0, 4);
    for (unsigned i = 0; i < Side * Side; ++i)
        PutLittleEndian(ico, 0xFF0000FFu, 4); // B G R A
    // A zero AND mask leaves every pixel drawn.
    ico.insert(ico.end(), MaskBytes, 0);
    return ico;
}

ResourceTable MakeTable() {
    // Static so that ico.data(), stored in the table, still points at live bytes after this
    // function returns.
    static const std::vector<unsigned char> ico = MakeIco();
    constexpr DWORD Dialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT;
    ResourceTable table;
    // Sizes are in dialog units; the window tests turn them into pixels with DialogUnitsToPixels.
    table.dialogs = {
        { MainDialog, 300, 200, u"Main", TestMenu, 8, u"MS Shell Dlg",
            Dialog | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_EX_APPWINDOW, {} },
        { FormDialog, 202, 81, u"Form", 0, 8, u"MS Shell Dlg", Dialog, 0,
            {
                { ControlKind::DefPushButton, IDOK, u"OK", 133, 7, 50, 14, WS_TABSTOP },
                { ControlKind::PushButton, IDCANCEL, u"Cancel", 133, 24, 50, 14, WS_TABSTOP },
                { ControlKind::Static, PrefixStatic, u"&Value:", 7, 7, 40, 8, 0 },
                { ControlKind::Static, NoPrefixStatic, u"A&B", 7, 20, 40, 8, SS_NOPREFIX },
                { ControlKind::Edit, FirstEdit, u"", 14, 50, 40, 14,
                    WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL },
                { ControlKind::Edit, SecondEdit, u"", 72, 50, 40, 14,
                    WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL },
                { ControlKind::UpDown, UpDown, nullptr, 112, 50, 11, 14, UDS_ARROWKEYS },
            } },
        { ListDialog, 222, 90, u"List", 0, 8, u"MS Shell Dlg", Dialog, 0,
            {
                { ControlKind::DefPushButton, IDOK, u"OK", 128, 7, 87, 14, WS_TABSTOP },
                { ControlKind::PushButton, IDCANCEL, u"Cancel", 128, 24, 87, 14, WS_TABSTOP },
                { ControlKind::ListBox, List, nullptr, 7, 7, 113, 76,
                    WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT },
                { ControlKind::PushButton, RefreshButton, u"&Refresh", 128, 44, 87, 14,
                    WS_TABSTOP },
            } },
        { PlainDialog, 120, 40, u"Plain", 0, 8, u"MS Shell Dlg", Dialog, 0,
            {
                { ControlKind::Edit, FirstEdit, u"", 7, 7, 40, 14, WS_TABSTOP | WS_BORDER },
                { ControlKind::PushButton, OtherButton, u"Other", 60, 7, 50, 14, WS_TABSTOP },
            } },
        { IconDialog, 235, 55, u"About", 0, 8, u"MS Shell Dlg", Dialog, 0,
            {
                { ControlKind::Icon, IconControl, nullptr, 11, 17, 21, 20, 0, TestIcon },
                { ControlKind::DefPushButton, IDOK, u"OK", 178, 7, 50, 16, WS_TABSTOP | WS_GROUP },
            } },
    };
    // Two sits in a submenu under More, the nested item the command test chooses through the menu.
    table.menus = { { TestMenu,
        {
            { u"&File", 0, { { u"&Exit", ExitCommand, {} } } },
            { u"&Tools", 0,
                { { u"&One", OneCommand, {} }, { u"&More", 0, { { u"&Two", TwoCommand, {} } } } } },
        } } };
    table.strings = { { AboutString, u"&About Test..." }, { EmptyString, u"" } };
    // The icon entry points into the static bytes, with their count, rather than holding a copy in
    // the table.
    table.icons = { { TestIcon, ico.data(), ico.size() } };
    return table;
}

} // namespace

// Built once on the first call; every caller gets the same table.
const ResourceTable& platform::window::ApplicationResources() {
    static const ResourceTable table = MakeTable();
    return table;
}

// The window framework's tests show their texts as written.
const std::vector<TranslationCatalog>& platform::window::ApplicationTranslations() {
    // An empty catalogue list, so no text is replaced.
    static const std::vector<TranslationCatalog> none;
    return none;
}

// No composed-text patterns are given to the framework.
const std::vector<const char*>& platform::window::ComposedTextPatterns() {
    static const std::vector<const char*> none;
    return none;
}
