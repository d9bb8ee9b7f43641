// The window system's errors on the video sink's own X connection. Xlib's default handler ends
// the program on any error; a video window destroyed under a running sink (its main window closed
// from outside) must not end it before the recording is finished. Nor must a connection that
// breaks (the X server ended) end it from the streaming thread that saw it, while the window
// thread still finishes the take.
#pragma once

namespace platform::media::gst {

// From now on an X error on any Xlib connection of this process is told once per kind on standard
// error and otherwise passed over, and a broken connection ends the program from the window
// thread, as the window framework ends it when its own connection breaks. Call it on the window
// thread; safe to call more than once.
void PassOverX11Errors();

} // namespace platform::media::gst
