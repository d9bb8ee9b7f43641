// The end of the window system's session while the main window's loop runs: the toolkit ends the
// process itself (exit) when its X server goes away, from inside that loop, so that nothing after
// the loop would run. The main window is told first with WM_ENDSESSION, as the original platform
// tells a program whose session ends, and can finish its work before the process goes.
#pragma once

namespace platform::window {

// From now on, an exit of the process from inside the main window's modal loop sends it
// WM_ENDSESSION (wParam TRUE) first. Called when the main window's loop starts; once for the whole
// process, later calls do nothing.
void TellSessionEndAtExit();

} // namespace platform::window
