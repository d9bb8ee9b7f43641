/*
 * Opens a connection to the PipeWire daemon for the caller, asking the camera portal first and
 * only trying the daemon's socket when the portal neither granted, refused nor left the request
 * pending. The socket's path comes from the environment.
 */
#include "platform/media/gst/pipewire_connection.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/media/gst/camera_portal.h"

namespace platform::media::gst {

std::string DaemonSocketPath() {
    const char* remote = std::getenv("PIPEWIRE_REMOTE");
    // An empty PIPEWIRE_REMOTE counts as unset.
    std::string name = remote && *remote ? remote : "pipewire-0";
    // An absolute name such as "/tmp/pw" is used as it stands, with no folder in front.
    if (name[0] == '/')
        return name;
    const char* folder = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (!folder || !*folder)
        folder = std::getenv("XDG_RUNTIME_DIR");
    if (!folder || !*folder)
        return {};
    return std::string(folder) + "/" + name;
}

int ConnectToPipeWire() {
    // Refused and Pending both fail at once, with no socket tried.
    const PortalAnswer portal = CameraPortal();
    if (portal.kind == PortalAnswer::Kind::Refused || portal.kind == PortalAnswer::Kind::Pending)
        return -1;
    if (portal.kind == PortalAnswer::Kind::Granted)
        return OpenPortalRemote();
    const std::string path = DaemonSocketPath();
    sockaddr_un address {};
    // The path must leave room for its terminating NUL, since the copy below takes path.size() + 1
    // bytes. With Linux's 108-byte sun_path, that means at most 107 characters.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace platform::media::gst
