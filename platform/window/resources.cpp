/*
 * Looks up resources in the application's table by id with a linear search; the first entry with
 * that id wins, and null means there is none.
 */
#include "platform/window/resources.h"

namespace platform::window {

namespace {

// The returned pointer points into the application's table.
template <class Item> const Item* FindById(const std::vector<Item>& items, UINT id) {
    for (const Item& item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

} // namespace

const DialogTemplate* FindDialog(UINT id) {
    return FindById(ApplicationResources().dialogs, id);
}
const MenuTemplate* FindMenu(UINT id) {
    return FindById(ApplicationResources().menus, id);
}
const StringResource* FindString(UINT id) {
    return FindById(ApplicationResources().strings, id);
}
const IconResource* FindIcon(UINT id) {
    return FindById(ApplicationResources().icons, id);
}

} // namespace platform::window
