/*
 * Lists the machine's audio inputs with a GStreamer device monitor run by the PipeWire asker under
 * a one-second deadline, and describes each one. Only the best provider present is kept, and sink
 * monitors are left out. Each listed device is also held, by reference, in a process-wide map
 * under its identity, replacing the one from the previous listing, so MakeMicrophoneSource can
 * later build its element; a virtual microphone gets an audiotestsrc instead.
 */
#include "platform/media/gst/microphones.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/media/gst/gst_runtime.h"
#include "platform/media/gst/pipewire_asker.h"
#include "platform/media/gst/tick_wave.h"

namespace platform::media::gst {
namespace {

// How long AskedDevices waits for the monitor's answer before leaving the sound server's
// microphones out.
constexpr auto kAnswerDeadline = std::chrono::seconds(1);

// A device listed last, by identity: the provider makes its element from it.
std::mutex devicesLock;
// Built on first use and never emptied; it holds one reference per identity and is guarded by
// devicesLock.
std::map<std::string, GstDevice*>& ListedDevices() {
    static std::map<std::string, GstDevice*> devices;
    return devices;
}

// The provider a device came from, the better first: PipeWire, then PulseAudio (which
// pipewire-pulse serves from the same sources), then ALSA (where no sound server runs).
int ProviderRank(GstDevice* device) {
    // The rank is read from the device's GType name, so a provider is recognised by a substring of
    // its class name.
    const std::string type = G_OBJECT_TYPE_NAME(device);
    if (type.find("PipeWire") != std::string::npos)
        return 0;
    if (type.find("Pulse") != std::string::npos)
        return 1;
    return 2;
}

std::string Property(const GstStructure* properties, const char* name) {
    const char* value = properties ? gst_structure_get_string(properties, name) : nullptr;
    return value ? value : "";
}

// A sink's monitor records what the machine plays, not what it hears.
bool IsMonitor(const GstStructure* properties) {
    return Property(properties, "device.class") == "monitor"
        || Property(properties, "media.class").find("Sink") != std::string::npos;
}

std::string IdentityOf(GstDevice* device, const GstStructure* properties) {
    // The first non-empty key in this order names the device, so node.name alsa_in gives
    // microphone:alsa_in; without any key the display name is used, and devices sharing it share
    // one map entry.
    for (const char* key : { "node.name", "device.name", "alsa.card_name", "api.alsa.path" }) {
        std::string value = Property(properties, key);
        if (!value.empty())
            return "microphone:" + value;
    }
    gchar* name = gst_device_get_display_name(device);
    std::string identity = "microphone:" + std::string(name ? name : "");
    g_free(name);
    return identity;
}

// The rate and channels of the first structure of the device's caps, where they are fixed.
void ReadFormat(GstDevice* device, MicrophoneDescription& mic) {
    GstCaps* caps = gst_device_get_caps(device);
    const GstStructure* first
        = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    int rate = 0;
    int channels = 0;
    if (first && gst_structure_get_int(first, "rate", &rate) && rate > 0)
        mic.rate = rate;
    // More than two channels are capped at two; a range or a missing field leaves the
    // description's default.
    if (first && gst_structure_get_int(first, "channels", &channels) && channels > 0)
        mic.channels = std::min(channels, 2);
    if (caps)
        gst_caps_unref(caps);
}

MicrophoneDescription Describe(GstDevice* device) {
    GstStructure* properties = gst_device_get_properties(device);
    MicrophoneDescription mic;
    mic.kind = MicrophoneDescription::Kind::Device;
    gchar* name = gst_device_get_display_name(device);
    mic.friendlyName = name ? name : "";
    g_free(name);
    mic.description = Property(properties, "device.description");
    if (mic.description.empty())
        mic.description = Property(properties, "node.description");
    mic.identity = IdentityOf(device, properties);
    // The prefix is cut by length, and sizeof counts the terminating zero, hence the minus one:
    // microphone:foo gives foo.
    mic.devicePath = mic.identity.substr(sizeof("microphone:") - 1);
    mic.busPath = Property(properties, "device.bus-path");
    if (mic.busPath.empty())
        mic.busPath = Property(properties, "udev.id");
    gboolean isDefault = FALSE;
    if (properties && gst_structure_get_boolean(properties, "is-default", &isDefault))
        mic.isDefault = isDefault;
    ReadFormat(device, mic);
    if (properties)
        gst_structure_free(properties);
    return mic;
}

// The devices of a listing, handed over by the thread that asks the providers, unless the
// listing gave up on them.
struct Listing {
    std::mutex lock;
    GList* devices = nullptr;
    bool abandoned = false;
};

GList* MonitoredDevices() {
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Source", nullptr);
    GList* devices
        = gst_device_monitor_start(monitor) ? gst_device_monitor_get_devices(monitor) : nullptr;
    gst_device_monitor_stop(monitor);
    gst_object_unref(monitor);
    return devices;
}

// The sound servers' providers wait on their daemons without limit, so they are asked on a thread
// of their own; a daemon that does not answer in time leaves its microphones out.
GList* AskedDevices() {
    // Shared so that the asking thread can still reach the listing after this call has returned on
    // the deadline.
    auto listing = std::make_shared<Listing>();
    const Asked asked = AskPipeWire(
        [listing] {
            GList* devices = MonitoredDevices();
            std::lock_guard guard(listing->lock);
            // Whichever side locks second decides: a late answer finds the listing abandoned and
            // frees its devices, so none are lost and none reach a caller that has gone.
            if (listing->abandoned)
                g_list_free_full(devices, gst_object_unref);
            else
                listing->devices = devices;
        },
        kAnswerDeadline);
    std::lock_guard guard(listing->lock);
    // Only an answer in time is used; any other outcome abandons the listing, and only Late is
    // reported.
    if (asked == Asked::InTime)
        return std::exchange(listing->devices, nullptr);
    listing->abandoned = true;
    if (asked == Asked::Late)
        std::fprintf(
            stderr, "camlark: the sound server does not answer; its microphones are left out\n");
    return nullptr;
}

} // namespace

std::vector<MicrophoneDescription> ListMachineMicrophones() {
    if (!EnsureGstreamer())
        return {};
    GList* devices = AskedDevices();
    // Three is above every rank, so when every device is a monitor nothing matches in the second
    // pass; with PipeWire and ALSA sources present, best is 0 and only the PipeWire ones are kept.
    int best = 3;
    for (GList* item = devices; item; item = item->next) {
        auto* device = GST_DEVICE(item->data);
        GstStructure* properties = gst_device_get_properties(device);
        if (!IsMonitor(properties))
            best = std::min(best, ProviderRank(device));
        if (properties)
            gst_structure_free(properties);
    }
    std::vector<MicrophoneDescription> microphones;
    std::lock_guard guard(devicesLock);
    for (GList* item = devices; item; item = item->next) {
        auto* device = GST_DEVICE(item->data);
        GstStructure* properties = gst_device_get_properties(device);
        const bool skipped = IsMonitor(properties) || ProviderRank(device) != best;
        if (properties)
            gst_structure_free(properties);
        if (skipped)
            continue;
        MicrophoneDescription mic = Describe(device);
        // A new identity creates a null entry; a repeated one drops the previous device's
        // reference before taking the new one, so each identity holds exactly one.
        GstDevice*& kept = ListedDevices()[mic.identity];
        if (kept)
            gst_object_unref(kept);
        kept = GST_DEVICE(gst_object_ref(device));
        microphones.push_back(std::move(mic));
    }
    // Drops the list's own references; the map has already taken its own.
    g_list_free_full(devices, gst_object_unref);
    return microphones;
}

ElementHandle MakeMicrophoneSource(const MicrophoneDescription& mic) {
    if (mic.kind == MicrophoneDescription::Kind::Virtual) {
        ElementHandle source = MakeElement("audiotestsrc", "microphone");
        if (!source)
            return {};
        // Live at the description's frequency, with rate/50 samples per buffer, which is 20
        // milliseconds: 960 at 48000 Hz.
        g_object_set(source.get(), "is-live", TRUE, "freq", mic.freq, "samplesperbuffer",
            mic.rate / 50, nullptr);
        // The name ticks goes to AddTicks with the rate, channels and frequency; any other name is
        // set as the wave property by its text.
        if (mic.wave == "ticks")
            AddTicks(source.get(), mic.rate, mic.channels, mic.freq);
        else
            gst_util_set_object_arg(G_OBJECT(source.get()), "wave", mic.wave.c_str());
        return source;
    }
    std::lock_guard guard(devicesLock);
    auto found = ListedDevices().find(mic.identity);
    // A description whose identity no listing in this process has seen gives an empty handle.
    if (found == ListedDevices().end())
        return {};
    GstElement* source = gst_device_create_element(found->second, "microphone");
    if (!source)
        return {};
    return ElementHandle::Adopt(static_cast<GstElement*>(gst_object_ref_sink(source)));
}

} // namespace platform::media::gst
