// Work that runs off the user-interface thread while the application's windows stay alive.
#pragma once

#include <functional>
#include <string>

namespace platform::window {

// Told how far a piece of work has come, 0 to 100; may be called from the work's own thread.
using ProgressReport = std::function<void(int percent)>;

// Runs `work` on a thread of its own and returns when it has finished. Meanwhile the calling
// (user-interface) thread goes on dispatching paints, timers and posted messages, as a modal
// dialog's loop does, but no input from the user reaches the application's windows. When the work
// lasts longer than about half a second, a small modal window owned by the application's main
// window shows `text` with the percentage the work last reported; it cannot be closed and goes
// when the work ends. Called off the user-interface thread, or before the window framework has
// started, `work` simply runs on the calling thread.
void RunWithProgress(
    const std::u16string& text, const std::function<void(const ProgressReport&)>& work);

// Whether RunWithProgress is waiting for work now. The test seam's scripted user holds its steps
// meanwhile, as a real user's input is held.
bool BackgroundWorkRunning();

// Ends the program as SIGTERM does, once no work of RunWithProgress is under way: any dialog or
// message box above the application's main window is cancelled, then the main window gets
// WM_CLOSE. Returns at once; for an end asked for while such work runs in a loop below.
void EndProgramAfterBackgroundWork();

} // namespace platform::window
