#include "platform/media/gst/pipewire_node_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/media/gst/pipewire_connection.h"

namespace platform::media::gst {
namespace {

using DeviceProviderHandle = Handle<GstDeviceProvider, detail::UnrefObject<GstDeviceProvider>,
    detail::RefObject<GstDeviceProvider>>;

struct Watch {
    GstElement* source; // not a reference: the watch goes when the element does
    std::string serial;
    unsigned daemon; // the connection it was made on
};

// The process's PipeWire device provider, on a connection of its own (on the connection a
// running pipewiresrc shares, a second start waits for ever). Once started it runs until the
// process ends: PipeWire 0.3.65's provider, stopped soon after its start, frees memory twice.
// When the daemon goes (a restart), every node of it has gone with it, and the next listing or
// watch starts a new provider on a new connection.
std::mutex& ListenerLock() {
    static std::mutex lock;
    return lock;
}

// Who hears of the cameras that come and go (the device notifications), under ListenerLock.
std::function<void(bool, const std::string&)>& Listener() {
    static std::function<void(bool, const std::string&)> listener;
    return listener;
}

class Monitor {
public:
    static Monitor& Get() {
        static Monitor* monitor = new Monitor; // never destroyed: its thread runs to the end
        return *monitor;
    }

    bool ForEachDevice(const std::function<void(GstDevice*)>& use) {
        const Current current = Started();
        if (!current.provider)
            return false;
        GList* devices = gst_device_provider_get_devices(current.provider);
        for (GList* item = devices; item; item = item->next)
            use(GST_DEVICE(item->data));
        g_list_free_full(devices, gst_object_unref);
        return true;
    }

    // On the window thread: only a provider that runs is used, since starting one waits for the
    // daemon, and so does the lock held meanwhile.
    bool Add(GstElement* source, const std::string& serial) {
        const std::lock_guard<std::mutex> hold(watchLock_);
        if (running_ == 0)
            return false;
        watches_.push_back({ source, serial, running_ });
        g_object_weak_ref(G_OBJECT(source), OnSourceGone, this);
        return true;
    }

private:
    struct Current {
        GstDeviceProvider* provider = nullptr;
        unsigned daemon = 0;
    };

    // The running provider, started now when it is not yet and a daemon listens.
    Current Started() {
        {
            const std::lock_guard<std::mutex> hold(startLock_);
            if (Running())
                return { provider_.get(), daemon_ };
        }
        // Made without the lock: the camera portal is asked on D-Bus first.
        const int connection = ConnectToPipeWire();
        if (connection < 0)
            return {};
        const std::lock_guard<std::mutex> hold(startLock_);
        if (Running()) {
            close(connection);
            return { provider_.get(), daemon_ };
        }
        if (provider_) {
            // The old provider is left as it is rather than stopped, with its connection open:
            // the PipeWire plugin shares one client among the elements given the same
            // connection number, and a new connection under that number would join the dead one.
            ended_.push_back(std::move(provider_));
            connection_ = -1;
        }
        DeviceProviderHandle provider = NewProvider();
        if (!provider) {
            close(connection);
            return {};
        }
        g_object_set(provider.get(), "fd", connection, "client-name", "Camlark", nullptr);
        GstBus* bus = gst_device_provider_get_bus(provider.get());
        gst_bus_set_sync_handler(bus, OnMessage, this, nullptr);
        gst_object_unref(bus);
        if (!gst_device_provider_start(provider.get())) {
            close(connection);
            return {};
        }
        connection_ = connection;
        provider_ = std::move(provider);
        ++daemon_;
        {
            const std::lock_guard<std::mutex> hold(watchLock_);
            running_ = daemon_;
        }
        WatchConnection(connection, daemon_);
        return { provider_.get(), daemon_ };
    }

    // Whether a provider runs on a daemon that is still there; under startLock_.
    bool Running() const { return provider_ && !HungUp(connection_); }

    // The factory hands out one provider for the whole process, which stays on the connection it
    // was started on: the provider for a daemon started again is a new one of the same type.
    DeviceProviderHandle NewProvider() const {
        if (ended_.empty()) {
            return DeviceProviderHandle::Adopt(
                gst_device_provider_factory_get_by_name("pipewiredeviceprovider"));
        }
        GstDeviceProviderFactory* factory
            = gst_device_provider_factory_find("pipewiredeviceprovider");
        if (!factory)
            return {};
        const GType type = gst_device_provider_factory_get_device_provider_type(factory);
        gst_object_unref(factory);
        if (type == G_TYPE_INVALID)
            return {};
        return DeviceProviderHandle::Adopt(
            GST_DEVICE_PROVIDER(g_object_ref_sink(g_object_new(type, nullptr))));
    }

    // Tells the watches of daemon `daemon` once its connection `fd` is closed by the daemon: a
    // daemon that dies takes its nodes with it, and the provider tells no node removed then.
    void WatchConnection(int fd, unsigned daemon) {
        const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return;
        std::thread([this, copy, daemon] {
            pollfd state { copy, POLLRDHUP, 0 };
            while (poll(&state, 1, -1) < 0 && errno == EINTR) { }
            close(copy);
            TellAllGone(daemon);
        }).detach();
    }

    void TellAllGone(unsigned daemon) {
        {
            const std::lock_guard<std::mutex> hold(watchLock_);
            if (running_ == daemon)
                running_ = 0;
        }
        TellGoneWhere([&](const Watch& watch) { return watch.daemon == daemon; });
    }

    // Each watch tells once: it goes once told.
    void TellGoneWhere(const std::function<bool(const Watch&)>& gone) {
        const std::lock_guard<std::mutex> hold(watchLock_);
        for (auto watch = watches_.begin(); watch != watches_.end();) {
            if (!gone(*watch)) {
                ++watch;
                continue;
            }
            TellGone(watch->source);
            g_object_weak_unref(G_OBJECT(watch->source), OnSourceGone, this);
            watch = watches_.erase(watch);
        }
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

    // Runs on the provider's PipeWire thread.
    static GstBusSyncReply OnMessage(GstBus*, GstMessage* message, gpointer data) {
        TellListener(message);
        if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_DEVICE_REMOVED)
            return GST_BUS_DROP;
        const std::string serial = RemovedSerial(message);
        if (!serial.empty()) {
            static_cast<Monitor*>(data)->TellGoneWhere(
                [&](const Watch& watch) { return watch.serial == serial; });
        }
        return GST_BUS_DROP; // the bus drops its reference to the message
    }

    static void TellListener(GstMessage* message) {
        const bool arrived = GST_MESSAGE_TYPE(message) == GST_MESSAGE_DEVICE_ADDED;
        if (!arrived && GST_MESSAGE_TYPE(message) != GST_MESSAGE_DEVICE_REMOVED)
            return;
        GstDevice* device = nullptr;
        if (arrived)
            gst_message_parse_device_added(message, &device);
        else
            gst_message_parse_device_removed(message, &device);
        if (!device)
            return;
        GstStructure* properties = gst_device_get_properties(device);
        const char* path
            = properties ? gst_structure_get_string(properties, "object.path") : nullptr;
        if (!path && properties)
            path = gst_structure_get_string(properties, "node.name");
        const std::string name = path ? path : "";
        if (properties)
            gst_structure_free(properties);
        gst_object_unref(device);
        const std::lock_guard<std::mutex> hold(ListenerLock());
        if (Listener() && !name.empty())
            Listener()(arrived, name);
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
    unsigned daemon_ = 0; // counts the connections made
    std::vector<DeviceProviderHandle> ended_; // of daemons that went
    std::mutex watchLock_;
    unsigned running_ = 0; // the daemon whose provider runs, 0 for none
    std::vector<Watch> watches_;
};

} // namespace

bool ForEachPipeWireDevice(const std::function<void(GstDevice*)>& use) {
    return Monitor::Get().ForEachDevice(use);
}

bool WatchPipeWireNode(GstElement* source, const std::string& serial) {
    return Monitor::Get().Add(source, serial);
}

void SetPipeWireDeviceListener(std::function<void(bool, const std::string&)> listener) {
    const std::lock_guard<std::mutex> hold(ListenerLock());
    Listener() = std::move(listener);
}

} // namespace platform::media::gst
