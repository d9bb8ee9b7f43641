// How the desktop ties the program's windows to its launcher: the class the windows carry
// (WM_CLASS, which a launcher entry names as StartupWMClass) and the entry's id, <id>.desktop.
#pragma once

#include <string>

namespace platform::window {

// Call before AfxWinMain. `name` becomes the windows' class, whatever name the program was
// started by.
void SetDesktopIdentity(const std::string& name, const std::string& desktopId);

} // namespace platform::window
