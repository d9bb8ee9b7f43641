// A connection of its own to the PipeWire daemon.
#pragma once

#include <string>

namespace platform::media::gst {

// Where the daemon listens: PIPEWIRE_REMOTE, else "pipewire-0", in PIPEWIRE_RUNTIME_DIR, else
// XDG_RUNTIME_DIR; empty when no folder is set.
std::string DaemonSocketPath();

// A new connection to the daemon, the caller's to close: a copy of the camera portal's remote where
// the portal granted the cameras, else a socket connected to the daemon's. -1 at once when the
// portal refused or has not answered yet, or no daemon listens there. Asks the portal first
// (CameraPortal): off the window thread.
int ConnectToPipeWire();

} // namespace platform::media::gst
