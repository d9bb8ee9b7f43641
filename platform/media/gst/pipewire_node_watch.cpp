#include "platform/media/gst/pipewire_node_watch.h"

#include <unistd.h>

#include <atomic>

#include "platform/media/gst/pipewire_connection.h"

namespace platform::media::gst {
namespace {

using DeviceProviderHandle = Handle<GstDeviceProvider, detail::UnrefObject<GstDeviceProvider>,
    detail::RefObject<GstDeviceProvider>>;

// Lives as long as the source element; the provider runs on a connection of its own.
struct NodeWatch {
    GstElement* source = nullptr; // not a reference: the watch goes with the element
    std::string serial;
    int connection = -1;
    DeviceProviderHandle provider;
    std::atomic<bool> told { false };

    ~NodeWatch() {
        if (provider) {
            gst_device_provider_stop(provider.get());
            GstBus* bus = gst_device_provider_get_bus(provider.get());
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
        }
        if (connection >= 0)
            close(connection);
    }
};

bool IsWatchedNode(GstMessage* message, const std::string& serial) {
    GstDevice* device = nullptr;
    gst_message_parse_device_removed(message, &device);
    if (!device)
        return false;
    GstStructure* properties = gst_device_get_properties(device);
    const char* removed
        = properties ? gst_structure_get_string(properties, "object.serial") : nullptr;
    const bool same = removed && serial == removed;
    if (properties)
        gst_structure_free(properties);
    gst_object_unref(device);
    return same;
}

// Runs on the provider's PipeWire thread.
GstBusSyncReply OnProviderMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* watch = static_cast<NodeWatch*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_REMOVED
        && IsWatchedNode(message, watch->serial) && !watch->told.exchange(true)) {
        GError* error = g_error_new_literal(
            GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND, "The PipeWire camera went away.");
        gst_element_post_message(watch->source,
            gst_message_new_error(
                GST_OBJECT(watch->source), error, "the PipeWire node was removed"));
        g_error_free(error);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void DeleteWatch(gpointer watch) {
    delete static_cast<NodeWatch*>(watch);
}

} // namespace

bool WatchPipeWireNode(GstElement* source, const std::string& serial) {
    auto* watch = new NodeWatch;
    watch->source = source;
    watch->serial = serial;
    watch->connection = ConnectToPipeWire();
    watch->provider = DeviceProviderHandle::Adopt(
        gst_device_provider_factory_get_by_name("pipewiredeviceprovider"));
    if (watch->connection < 0 || !watch->provider) {
        delete watch;
        return false;
    }
    g_object_set(watch->provider.get(), "fd", watch->connection, "client-name", "Camlark", nullptr);
    GstBus* bus = gst_device_provider_get_bus(watch->provider.get());
    gst_bus_set_sync_handler(bus, OnProviderMessage, watch, nullptr);
    gst_object_unref(bus);
    if (!gst_device_provider_start(watch->provider.get())) {
        delete watch;
        return false;
    }
    g_object_set_data_full(G_OBJECT(source), "camlark-pipewire-node-watch", watch, DeleteWatch);
    return true;
}

} // namespace platform::media::gst
