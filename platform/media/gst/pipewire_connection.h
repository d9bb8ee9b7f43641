// A connection of its own to the PipeWire daemon.
#pragma once

namespace platform::media::gst {

// A new socket connected to the daemon's (PIPEWIRE_REMOTE, else "pipewire-0", in
// PIPEWIRE_RUNTIME_DIR, else XDG_RUNTIME_DIR), the caller's to close; -1 at once when no daemon
// listens there.
int ConnectToPipeWire();

} // namespace platform::media::gst
