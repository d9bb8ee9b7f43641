// The window system's errors on the video sink's own X connection. Xlib's default handler ends
// the program on any error; a video window destroyed under a running sink (its main window closed
// from outside) must not end it before the recording is finished.
#pragma once

namespace platform::media::gst {

// From now on an X error on any Xlib connection of this process is told once per kind on standard
// error and otherwise passed over. Safe to call more than once.
void PassOverX11Errors();

} // namespace platform::media::gst
