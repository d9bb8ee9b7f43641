#include "platform/media/gst/pipewire_node_watch.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/media/gst/pipewire_connection.h"

namespace platform::media::gst {
namespace {

using DeviceProviderHandle = Handle<GstDeviceProvider, detail::UnrefObject<GstDeviceProvider>,
    detail::RefObject<GstDeviceProvider>>;

struct Watch {
    GstElement* source; // not a reference: the watch goes when the element does
    std::string serial;
};

// The process's one PipeWire device provider, on a connection of its own (on the connection a
// running pipewiresrc shares, a second start waits for ever). Once started it runs until the
// process ends: PipeWire 0.3.65's provider, stopped soon after its start, frees memory twice.
class Monitor {
public:
    static Monitor& Get() {
        static Monitor* monitor = new Monitor; // never destroyed: its thread runs to the end
        return *monitor;
    }

    bool ForEachDevice(const std::function<void(GstDevice*)>& use) {
        GstDeviceProvider* provider = Started();
        if (!provider)
            return false;
        GList* devices = gst_device_provider_get_devices(provider);
        for (GList* item = devices; item; item = item->next)
            use(GST_DEVICE(item->data));
        g_list_free_full(devices, gst_object_unref);
        return true;
    }

    bool Add(GstElement* source, const std::string& serial) {
        if (!Started())
            return false;
        const std::lock_guard<std::mutex> hold(watchLock_);
        watches_.push_back({ source, serial });
        g_object_weak_ref(G_OBJECT(source), OnSourceGone, this);
        return true;
    }

private:
    // The running provider, started now when it is not yet and a daemon listens.
    GstDeviceProvider* Started() {
        const std::lock_guard<std::mutex> hold(startLock_);
        if (provider_ && !HungUp(connection_))
            return provider_.get();
        if (provider_) {
            // The daemon went (a restart): a new provider on a new connection. The old one is
            // left as it is rather than stopped.
            ended_.push_back(std::move(provider_));
            connection_ = -1;
        }
        const int connection = ConnectToPipeWire();
        if (connection < 0)
            return nullptr;
        DeviceProviderHandle provider = DeviceProviderHandle::Adopt(
            gst_device_provider_factory_get_by_name("pipewiredeviceprovider"));
        if (!provider) {
            close(connection);
            return nullptr;
        }
        g_object_set(provider.get(), "fd", connection, "client-name", "Camlark", nullptr);
        GstBus* bus = gst_device_provider_get_bus(provider.get());
        gst_bus_set_sync_handler(bus, OnMessage, this, nullptr);
        gst_object_unref(bus);
        if (!gst_device_provider_start(provider.get())) {
            close(connection);
            return nullptr;
        }
        connection_ = connection;
        provider_ = std::move(provider);
        return provider_.get();
    }

    // Whether the daemon closed connection `fd` (the provider's core reads a copy of it).
    static bool HungUp(int fd) {
        pollfd state { fd, POLLRDHUP, 0 };
        return poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLRDHUP | POLLERR));
    }

    static void OnSourceGone(gpointer data, GObject* source) {
        auto* monitor = static_cast<Monitor*>(data);
        const std::lock_guard<std::mutex> hold(monitor->watchLock_);
        auto& watches = monitor->watches_;
        watches.erase(std::remove_if(watches.begin(), watches.end(),
                          [&](const Watch& watch) { return G_OBJECT(watch.source) == source; }),
            watches.end());
    }

    // Runs on the provider's PipeWire thread. Each watch tells once: it goes once told.
    static GstBusSyncReply OnMessage(GstBus*, GstMessage* message, gpointer data) {
        if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_DEVICE_REMOVED)
            return GST_BUS_DROP;
        const std::string serial = RemovedSerial(message);
        auto* monitor = static_cast<Monitor*>(data);
        const std::lock_guard<std::mutex> hold(monitor->watchLock_);
        for (auto watch = monitor->watches_.begin(); watch != monitor->watches_.end();) {
            if (serial.empty() || watch->serial != serial) {
                ++watch;
                continue;
            }
            TellGone(watch->source);
            g_object_weak_unref(G_OBJECT(watch->source), OnSourceGone, monitor);
            watch = monitor->watches_.erase(watch);
        }
        return GST_BUS_DROP; // the bus drops its reference to the message
    }

    static std::string RemovedSerial(GstMessage* message) {
        GstDevice* device = nullptr;
        gst_message_parse_device_removed(message, &device);
        if (!device)
            return {};
        GstStructure* properties = gst_device_get_properties(device);
        const char* serial
            = properties ? gst_structure_get_string(properties, "object.serial") : nullptr;
        std::string removed = serial ? serial : "";
        if (properties)
            gst_structure_free(properties);
        gst_object_unref(device);
        return removed;
    }

    static void TellGone(GstElement* source) {
        GError* error = g_error_new_literal(
            GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_FOUND, "The PipeWire camera went away.");
        gst_element_post_message(source,
            gst_message_new_error(GST_OBJECT(source), error, "the PipeWire node was removed"));
        g_error_free(error);
    }

    std::mutex startLock_;
    DeviceProviderHandle provider_;
    int connection_ = -1;
    std::vector<DeviceProviderHandle> ended_; // of daemons that went
    std::mutex watchLock_;
    std::vector<Watch> watches_;
};

} // namespace

bool ForEachPipeWireDevice(const std::function<void(GstDevice*)>& use) {
    return Monitor::Get().ForEachDevice(use);
}

bool WatchPipeWireNode(GstElement* source, const std::string& serial) {
    return Monitor::Get().Add(source, serial);
}

} // namespace platform::media::gst
