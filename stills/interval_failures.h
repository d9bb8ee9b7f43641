// What interval capture tells the user of the snapshots it could not save: each cause once for each
// start, in a message box that opens after the tick that failed has returned, so that the timer
// goes on writing while the box is open.
#pragma once

#include <deque>
#include <set>
#include <string>

#include "platform/com/cstring.h"
#include "platform/window/window_thread_calls.h"

class CCaptureDialog;

class CIntervalFailures {
public:
    // Forgets the causes told so far, as a new start of interval capture does.
    void Restart();
    // Tells `text` in a box owned by `owner` unless `cause` was told since the last start. The box
    // opens once the current message has been handled; a box that is open already is followed by
    // the next, never stacked on it.
    void Tell(CCaptureDialog& owner, const CString& cause, const CString& text);

private:
    void ShowPending(CCaptureDialog& owner);

    std::set<std::u16string> toldCauses_;
    std::deque<CString> pending_;
    bool showing_ = false;
    platform::window::WindowThreadCalls later_;
};
