/*
 * Keeps a process-wide list of open message boxes: each OpenMessageBox adds itself on construction
 * and removes itself on destruction, and EndMessageBox ends the innermost one of a given owner.
 */
#include "platform/window/qt/open_message_box.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::window {

namespace {

// Outermost first: a box opened over another is later in the list.
std::vector<const OpenMessageBox*>& OpenBoxes() {
    static std::vector<const OpenMessageBox*> boxes;
    return boxes;
}

} // namespace

OpenMessageBox::OpenMessageBox(HWND owner, std::function<void(int result)> end)
    : owner_(owner), end_(std::move(end)) {
    OpenBoxes().push_back(this);
}

OpenMessageBox::~OpenMessageBox() {
    auto& boxes = OpenBoxes();
    boxes.erase(std::remove(boxes.begin(), boxes.end(), this), boxes.end());
}

} // namespace platform::window

BOOL EndMessageBox(HWND owner, int result) {
    const auto& boxes = platform::window::OpenBoxes();
    // Searched from the end, so the box opened last for this owner is ended; FALSE when that owner
    // has none.
    auto found = std::find_if(boxes.rbegin(), boxes.rend(),
        [owner](const platform::window::OpenMessageBox* box) { return box->owner() == owner; });
    if (found == boxes.rend())
        return FALSE;
    (*found)->End(result);
    return TRUE;
}
