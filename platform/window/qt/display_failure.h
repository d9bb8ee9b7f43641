// The toolkit aborts the process when it can open no window system: a display with no X server
// behind it, a platform plugin that is not installed. While the application object is made, this
// watch says why in one line instead and ends the program with status 1.
#pragma once

#include <string>
#include <vector>

namespace platform::window {

// What the toolkit said about its platform while it started.
struct ToolkitNote {
    std::string category; // "qt.qpa.xcb"
    std::string text;
};

// The line that tells why no window system could be opened: the X display that could not be
// reached (`display`, empty when none is named), the platform plugins that are not installed, or
// else the toolkit's own last word.
std::string DisplayFailureLine(const std::string& display, const std::vector<ToolkitNote>& notes);

class DisplayFailureWatch {
public:
    // `display` is the X display the toolkit is asked for; `report` (may be null) runs before the
    // line, as when no window system is named at all.
    DisplayFailureWatch(const std::string& display, void (*report)());
    // Passes on what the toolkit said about its platform meanwhile, and lets its messages go
    // through as before.
    ~DisplayFailureWatch();
    DisplayFailureWatch(const DisplayFailureWatch&) = delete;
    DisplayFailureWatch& operator=(const DisplayFailureWatch&) = delete;
};

} // namespace platform::window
