// A camera portal for the tests, on the session bus: `fake_camera_portal grant SOCKET READY`
// answers AccessCamera with a grant and OpenPipeWireRemote with a new connection to the PipeWire
// socket SOCKET; `refuse` answers AccessCamera with a refusal; `never` takes the request and
// never answers it, as a portal whose question nobody answers. It creates the file READY once it
// owns the portal's name, and writes "AccessCamera" on standard output for each request it takes.
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Every request object path is built under this path too.
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
// OnBus registers interfaces[0] of this XML, which holds the single Camera interface.
constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.portal.Camera">
    <method name="AccessCamera"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="OpenPipeWireRemote"><arg type="a{sv}" direction="in"/><arg type="h" direction="out"/></method>
    <property name="IsCameraPresent" type="b" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

// Both flags are set from the first argument before the loop runs: granting only for grant,
// answering for anything but never.
bool granting = false;
bool answering = true;
std::string socketPath;
std::string readyFile;

// Carries an AccessCamera reply's bus, sender and request path from OnCall to SendResponse on a
// later idle; SendResponse deletes it.
struct PendingResponse {
    GDBusConnection* bus;
    std::string destination;
    std::string path;
};

gboolean SendResponse(gpointer data) {
    auto* pending = static_cast<PendingResponse*>(data);
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    // Response code 0 grants and 1 refuses; the results dictionary goes out empty.
    g_dbus_connection_emit_signal(pending->bus, pending->destination.c_str(), pending->path.c_str(),
        "org.freedesktop.portal.Request", "Response",
        g_variant_new("(ua{sv})", granting ? 0u : 1u, &results), nullptr);
    delete pending;
    return G_SOURCE_REMOVE;
}

int ConnectToDaemon() {
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // On a failed connect the descriptor is closed and -1 returned, which OnCall answers with
    // NotAllowed.
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

void OnCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
    const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    if (std::strcmp(method, "AccessCamera") == 0) {
        GVariant* options = g_variant_get_child_value(parameters, 0);
        // When the options carry no handle_token, the request path ends in t.
        const char* token = "t";
        g_variant_lookup(options, "handle_token", "&s", &token);
        // The sender's unique name loses its leading colon and has its dots turned into
        // underscores: sender :1.42 with token abc gives .../request/1_42/abc.
        std::string name = sender + 1;
        for (char& c : name) {
            if (c == '.')
                c = '_';
        }
        std::string path = std::string(kPath) + "/request/" + name + "/" + token;
        g_variant_unref(options);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
        // Flushed at once so a test reading the pipe sees each request as it arrives.
        std::printf("AccessCamera\n");
        std::fflush(stdout);
        // The Response signal is queued for an idle after the method reply, so the caller has its
        // request path before the signal comes.
        if (answering)
            g_idle_add(SendResponse, new PendingResponse { bus, sender, path });
        return;
    }
    // Any method other than AccessCamera is treated as OpenPipeWireRemote; it yields a descriptor
    // only when granting and the socket connects.
    const int fd = granting ? ConnectToDaemon() : -1;
    if (fd < 0) {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.portal.Error.NotAllowed", "no camera access");
        return;
    }
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);
    // Handle 0 indexes the single descriptor in fds.
    g_dbus_method_invocation_return_value_with_unix_fd_list(
        invocation, g_variant_new("(h)", 0), fds);
    g_object_unref(fds);
}

GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
    const gchar* name, GError**, gpointer) {
    if (std::strcmp(name, "version") == 0)
        return g_variant_new_uint32(1);
    // Every property other than version reads as true.
    return g_variant_new_boolean(TRUE);
}

void OnBus(GDBusConnection* bus, const gchar*, gpointer) {
    static const GDBusInterfaceVTable table { OnCall, OnGetProperty, nullptr, {} };
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    // The object is registered when the bus is acquired, so it already exists when OnName creates
    // the ready file.
    g_dbus_connection_register_object(
        bus, kPath, info->interfaces[0], &table, nullptr, nullptr, nullptr);
    g_dbus_node_info_unref(info);
}

void OnName(GDBusConnection*, const gchar*, gpointer) {
    // An empty file is enough; it appears only once the name is owned.
    if (FILE* ready = std::fopen(readyFile.c_str(), "w"))
        std::fclose(ready);
}

} // namespace

int main(int argc, char** argv) {
    // Exactly three arguments are needed: the mode, the socket path and the ready file; otherwise
    // the exit status is 2.
    if (argc != 4)
        return 2;
    granting = std::strcmp(argv[1], "grant") == 0;
    answering = std::strcmp(argv[1], "never") != 0;
    socketPath = argv[2];
    readyFile = argv[3];
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop",
        G_BUS_NAME_OWNER_FLAGS_NONE, OnBus, OnName, nullptr, nullptr, nullptr);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // Nothing here quits the loop, so the process keeps answering until it is ended from outside.
    g_main_loop_run(loop);
    return 0;
}
