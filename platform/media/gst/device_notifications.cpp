// The registrations for device changes, and the watches that feed them: the V4L2 nodes, and the
// PipeWire provider's nodes while it runs. The watches run only while a window is registered, and
// hand each change over to the window thread, where it is sent to every window registered then.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/utf8.h"
#include "platform/media/device_change.h"
#include "platform/media/gst/pipewire_node_watch.h"
#include "platform/media/v4l2/v4l2_node_watch.h"
#include "platform/window/window_thread_calls.h"
#include "platform/window/wnd.h"

namespace platform::media::gst {
namespace {

struct Registration {
    uintptr_t id;
    HWND window;
    GUID interfaceClass;
};

class DeviceNotifications {
public:
    static DeviceNotifications& Get() {
        static auto* notifications = new DeviceNotifications();
        return *notifications;
    }

    HDEVNOTIFY Add(HWND window, const GUID& interfaceClass) {
        if (registrations_.empty())
            Start();
        registrations_.push_back({ ++lastId_, window, interfaceClass });
        return reinterpret_cast<HDEVNOTIFY>(lastId_);
    }

    bool Remove(HDEVNOTIFY registration) {
        const auto id = reinterpret_cast<uintptr_t>(registration);
        for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
            if (it->id != id)
                continue;
            registrations_.erase(it);
            if (registrations_.empty())
                Stop();
            return true;
        }
        return false;
    }

private:
    void Start() {
        calls_ = std::make_unique<window::WindowThreadCalls>();
        auto post = [calls = calls_.get()](bool arrived, const std::string& name) {
            calls->Post([arrived, name] { Get().Send(arrived, name); });
        };
        nodes_ = std::make_unique<v4l2::V4l2NodeWatch>(post);
        SetPipeWireDeviceListener(post);
    }

    void Stop() {
        SetPipeWireDeviceListener(nullptr);
        nodes_.reset();
        calls_.reset();
    }

    // On the window thread. A window's handler may run a loop of its own, in which registrations
    // come and go: each is looked up again before it is sent the change.
    void Send(bool arrived, const std::string& name) {
        const std::u16string text = Utf8ToUtf16(name);
        DEV_BROADCAST_DEVICEINTERFACE change { sizeof(DEV_BROADCAST_DEVICEINTERFACE),
            DBT_DEVTYP_DEVICEINTERFACE, 0, KSCATEGORY_CAPTURE, text.c_str() };
        std::vector<uintptr_t> ids;
        for (const Registration& registration : registrations_)
            ids.push_back(registration.id);
        for (uintptr_t id : ids) {
            const Registration* registration = Find(id);
            if (!registration || !(registration->interfaceClass == KSCATEGORY_CAPTURE))
                continue;
            if (CWnd* window = CWnd::FromHandle(registration->window)) {
                window->SendMessage(WM_DEVICECHANGE,
                    arrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                    reinterpret_cast<LPARAM>(&change));
            }
        }
    }

    const Registration* Find(uintptr_t id) const {
        for (const Registration& registration : registrations_) {
            if (registration.id == id)
                return &registration;
        }
        return nullptr;
    }

    std::vector<Registration> registrations_;
    uintptr_t lastId_ = 0;
    std::unique_ptr<window::WindowThreadCalls> calls_;
    std::unique_ptr<v4l2::V4l2NodeWatch> nodes_;
};

} // namespace
} // namespace platform::media::gst

HDEVNOTIFY RegisterDeviceNotification(
    HWND window, const DEV_BROADCAST_DEVICEINTERFACE* filter, DWORD flags) {
    if (!window || !filter || filter->dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE
        || flags != DEVICE_NOTIFY_WINDOW_HANDLE)
        return nullptr;
    return platform::media::gst::DeviceNotifications::Get().Add(window, filter->dbcc_classguid);
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY registration) {
    return platform::media::gst::DeviceNotifications::Get().Remove(registration) ? TRUE : FALSE;
}
