// The camera portal (org.freedesktop.portal.Camera), through which a sandboxed program reaches
// the cameras: access asked for once a process, then a PipeWire remote that shows only cameras.
#pragma once

#include <string>

namespace platform::media::gst {

struct PortalAnswer {
    // Pending: another call is waiting for the portal's answer, and this one did not wait.
    enum class Kind { NoPortal, Granted, Refused, Pending };
    Kind kind = Kind::NoPortal;
};

// Asks the portal on the session bus for the cameras when it is there, waiting for its answer
// (the portal may ask the user) up to a minute: off the window thread. One question is out at a
// time, and no lock is held while it waits: a call meanwhile returns Pending at once. A grant or
// no portal is kept for the process; a refusal is asked again at the next call.
PortalAnswer CameraPortal();

// Whether the portal granted the cameras, as kept; asks nothing and waits for nothing.
bool PortalGranted();

// A new remote from the portal that granted the cameras (each PipeWire client needs a connection
// of its own), the caller's to close; -1 when it gives none.
int OpenPortalRemote();

// Why the cameras may not be used when the portal refuses, with what to do about it.
std::u16string PortalRefusalText();

} // namespace platform::media::gst
