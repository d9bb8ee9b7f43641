// The resource script's data: dialog templates in dialog units, menus, strings and icons. The
// application defines ApplicationResources(); the framework reads it.
#pragma once

#include <vector>

#include "platform/com/types.h"

namespace platform::window {

enum class ControlKind {
    PushButton,
    DefPushButton,
    Static,
    Edit,
    ListBox,
    UpDown,
    Icon,
    Slider, // a horizontal track bar: TBM_* messages, WM_HSCROLL when moved
    CheckBox, // an automatic check box: BM_* messages, BN_CLICKED when toggled
    ComboBox, // a drop-down list: CB_* messages, CBN_SELCHANGE when chosen
};

struct ControlTemplate {
    ControlKind kind;
    int id; // -1 for a static without a number
    const char16_t* text; // for an icon: unused (see iconId)
    int x, y, cx, cy; // dialog units
    DWORD style; // WS_TABSTOP, WS_BORDER, WS_VSCROLL, LBS_*, ES_*, SS_*, UDS_*, WS_DISABLED
    UINT iconId = 0;
};

struct DialogTemplate {
    UINT id;
    int cx, cy; // client size, dialog units
    const char16_t* caption;
    UINT menuId; // 0: no menu
    int fontPointSize;
    const char16_t* fontName; // "MS Shell Dlg" stands for the desktop's UI font
    DWORD style;
    DWORD exStyle;
    std::vector<ControlTemplate> controls;
};

struct MenuItemTemplate {
    const char16_t* text; // "&" marks the mnemonic
    UINT id; // 0 for a sub-menu
    std::vector<MenuItemTemplate> items; // a sub-menu's items
};

struct MenuTemplate {
    UINT id;
    std::vector<MenuItemTemplate> items;
};

struct StringResource {
    UINT id;
    const char16_t* text;
};

struct IconResource {
    UINT id;
    const unsigned char* icoData; // an .ico file's bytes
    size_t icoSize;
};

struct ResourceTable {
    std::vector<DialogTemplate> dialogs;
    std::vector<MenuTemplate> menus;
    std::vector<StringResource> strings;
    std::vector<IconResource> icons;
};

// Defined by the application (resources/).
const ResourceTable& ApplicationResources();

const DialogTemplate* FindDialog(UINT id);
const MenuTemplate* FindMenu(UINT id);
const StringResource* FindString(UINT id);
const IconResource* FindIcon(UINT id);

} // namespace platform::window
