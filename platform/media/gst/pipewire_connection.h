// A connection of its own to the PipeWire daemon.
#pragma once

namespace platform::media::gst {

// A new connection to the daemon, the caller's to close: a copy of the camera portal's remote where
// the portal granted the cameras, else a socket connected to the daemon's (PIPEWIRE_REMOTE, else
// "pipewire-0", in PIPEWIRE_RUNTIME_DIR, else XDG_RUNTIME_DIR). -1 at once when the portal refused
// or no daemon listens there.
int ConnectToPipeWire();

} // namespace platform::media::gst
