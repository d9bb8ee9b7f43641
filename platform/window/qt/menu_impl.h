// Menus: the menu bar built from a menu template, and the system menu. Choices reach the window
// as WM_COMMAND (menu bar) or WM_SYSCOMMAND (system menu).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "platform/window/resources.h"
#include "platform/window/wnd.h"

namespace platform::window {

class WindowImpl;

class MenuImpl {
public:
    // `container` is a QMenuBar or QMenu owned by the window; choices are sent to `window` as
    // `message` (WM_COMMAND or WM_SYSCOMMAND) with the item's command.
    MenuImpl(QWidget* container, WindowImpl* window, UINT message);
    MenuImpl(const MenuImpl&) = delete;
    MenuImpl& operator=(const MenuImpl&) = delete;

    void Build(const std::vector<MenuItemTemplate>& items);
    // Appends an item to the top level of this menu; `id` 0 with `separator` adds a separator.
    void Append(bool separator, UINT id, const std::u16string& text);
    // The item with command `id` anywhere in the menu, or null.
    QAction* Find(UINT id) const;
    // Items depth first as "Parent/Child" with their commands (a sub-menu itself with 0, before its
    // items); separators as ("", 0) when `withSeparators`.
    std::vector<std::pair<std::u16string, UINT>> Items(bool withSeparators) const;
    void Clear();

    QWidget* container() const { return container_; }
    CMenu* menu() { return &menu_; }

private:
    QAction* AddAction(QWidget* parent, UINT id, const QString& text);
    void AddItems(QWidget* parent, const std::vector<MenuItemTemplate>& items);

    QWidget* container_;
    WindowImpl* window_;
    UINT message_;
    CMenu menu_;
};

// The system menu's standard items for a window with these styles; their states follow the window.
class SystemMenu {
public:
    SystemMenu(QWidget* window, WindowImpl* impl, DWORD style);
    // Puts the standard items back and drops what was appended.
    void Revert();
    // Enables the standard items according to the window's state (minimised, maximised).
    void UpdateStates();
    void Popup(const QPoint& where);
    MenuImpl& menu() { return menu_; }

private:
    QWidget* window_;
    DWORD style_;
    QMenu* popup_;
    MenuImpl menu_;
};

} // namespace platform::window
