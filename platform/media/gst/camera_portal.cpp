#include "platform/media/gst/camera_portal.h"

// The platform's TRUE and FALSE must be declared before GLib defines its macros of those names.
#include "platform/com/types.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace platform::media::gst {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kCamera = "org.freedesktop.portal.Camera";
constexpr int kCallTimeoutMs = 2000;
// The portal may ask the user; a person gets this long to answer.
constexpr guint kAnswerTimeoutMs = 60 * 1000;

// Only a session bus that is there is asked: GIO would otherwise try to start one.
bool SessionBusKnown() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

bool PortalPresent(GDBusConnection* bus) {
    GVariant* reply
        = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", kPortal),
            G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
    if (!reply)
        return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

struct Response {
    bool arrived = false;
    bool timedOut = false;
    guint32 code = 2;
};

gboolean OnAnswerTimeout(gpointer data) {
    static_cast<Response*>(data)->timedOut = true;
    return G_SOURCE_REMOVE;
}

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
    GVariant* parameters, gpointer data) {
    auto* response = static_cast<Response*>(data);
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response->code, &results);
    if (results)
        g_variant_unref(results);
    response->arrived = true;
}

// The request's object path the portal answers on, from our unique name and `token`.
std::string RequestPath(GDBusConnection* bus, const std::string& token) {
    std::string sender = g_dbus_connection_get_unique_name(bus) + 1;
    for (char& c : sender) {
        if (c == '.')
            c = '_';
    }
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// AccessCamera, waiting for the request's Response: true when granted; nothing when the portal
// has no camera interface or never answers.
std::optional<bool> AccessCamera(GDBusConnection* bus) {
    const std::string token = "camlark" + std::to_string(g_random_int());
    const std::string path = RequestPath(bus, token);
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    Response response;
    guint subscription = g_dbus_connection_signal_subscribe(bus, kPortal,
        "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NO_MATCH_RULE, OnResponse, &response, nullptr);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    GVariant* reply = g_dbus_connection_call_sync(bus, kPortal, kPortalPath, kCamera,
        "AccessCamera", g_variant_new("(a{sv})", &options), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
    std::optional<bool> granted;
    if (reply) {
        g_variant_unref(reply);
        // The loop sleeps until an event comes: the deadline is one.
        GSource* timeout = g_timeout_source_new(kAnswerTimeoutMs);
        g_source_set_callback(timeout, OnAnswerTimeout, &response, nullptr);
        g_source_attach(timeout, context);
        while (!response.arrived && !response.timedOut)
            g_main_context_iteration(context, TRUE);
        g_source_destroy(timeout);
        g_source_unref(timeout);
        if (response.arrived)
            granted = response.code == 0;
    }
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return granted;
}

int OpenPipeWireRemote(GDBusConnection* bus) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    GUnixFDList* fds = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(bus, kPortal, kPortalPath,
        kCamera, "OpenPipeWireRemote", g_variant_new("(a{sv})", &options), G_VARIANT_TYPE("(h)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &fds, nullptr, nullptr);
    int remote = -1;
    if (reply && fds) {
        gint32 index = -1;
        g_variant_get(reply, "(h)", &index);
        remote = g_unix_fd_list_get(fds, index, nullptr);
    }
    if (reply)
        g_variant_unref(reply);
    if (fds)
        g_object_unref(fds);
    return remote;
}

PortalAnswer Ask() {
    PortalAnswer answer;
    if (!SessionBusKnown())
        return answer;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return answer;
    if (PortalPresent(bus)) {
        if (std::optional<bool> granted = AccessCamera(bus))
            answer.kind = *granted ? PortalAnswer::Kind::Granted : PortalAnswer::Kind::Refused;
    }
    g_object_unref(bus);
    return answer;
}

} // namespace

int OpenPortalRemote() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return -1;
    const int remote = OpenPipeWireRemote(bus);
    g_object_unref(bus);
    return remote;
}

std::u16string PortalRefusalText() {
    return u"Camlark may not use the cameras: the camera access was refused.\nAllow Camlark to use "
           u"the camera in your desktop's privacy settings (for a Flatpak: flatpak permission-set "
           u"devices camera <app id> yes), then choose Device \u203A Select Capture Device and "
           u"Refresh.";
}

namespace {

// A grant, or the absence of a portal, holds for the process; a refusal is asked again next
// time, so that access the user allowed since is found by a refresh. -1: nothing kept.
std::atomic<int> keptKind { -1 };
// Whether a call is waiting for the portal's answer.
std::atomic<bool> asking { false };

} // namespace

PortalAnswer CameraPortal() {
    if (const int kind = keptKind.load(); kind >= 0)
        return { PortalAnswer::Kind(kind) };
    if (asking.exchange(true))
        return { PortalAnswer::Kind::Pending };
    PortalAnswer answer;
    // A call that asked meanwhile may have kept its answer.
    if (const int kind = keptKind.load(); kind >= 0)
        answer.kind = PortalAnswer::Kind(kind);
    else
        answer = Ask();
    if (answer.kind != PortalAnswer::Kind::Refused)
        keptKind.store(int(answer.kind));
    asking.store(false);
    return answer;
}

bool PortalGranted() {
    return keptKind.load() == int(PortalAnswer::Kind::Granted);
}

} // namespace platform::media::gst
