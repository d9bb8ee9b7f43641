// The message boxes open now, by owner, so that a program can end one it no longer needs to show
// (EndMessageBox); the test seam's held boxes are among them.
#pragma once

#include <functional>

#include "platform/window/wnd.h"

namespace platform::window {

// One open message box, for as long as it lives. `end` closes the box so that it returns `result`,
// as a click on that button would.
class OpenMessageBox {
public:
    OpenMessageBox(HWND owner, std::function<void(int result)> end);
    ~OpenMessageBox();
    OpenMessageBox(const OpenMessageBox&) = delete;
    OpenMessageBox& operator=(const OpenMessageBox&) = delete;

    HWND owner() const { return owner_; }
    void End(int result) const { end_(result); }

private:
    HWND owner_;
    std::function<void(int)> end_;
};

} // namespace platform::window
