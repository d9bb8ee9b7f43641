// Carries errors from a pipeline's bus (camera unplugged, driver error, disk full) to the window
// thread, where the graph stops. Streaming threads only post; they never wait for the window.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/media/gst/gst_handles.h"

namespace platform::media::gst {

class BusErrorRelay {
public:
    // Watches the bus of `pipeline`; `onError` runs on the window thread (the thread that made the
    // relay) after an error, once per error.
    BusErrorRelay(GstElement* pipeline, std::function<void()> onError);
    BusErrorRelay(const BusErrorRelay&) = delete;
    BusErrorRelay& operator=(const BusErrorRelay&) = delete;
    // Stops watching; an error not yet handled is dropped. The pipeline must be in NULL.
    ~BusErrorRelay();

    // Without a Qt application nothing carries the error to the window thread: the graph asks here
    // whether one came and handles it at its next call.
    bool TakeUnhandledError();

private:
    static GstBusSyncReply OnMessage(GstBus* bus, GstMessage* message, gpointer self);
    void Relay();

    BusHandle bus_;
    std::function<void()> onError_;
    std::unique_ptr<QObject> receiver_;
    std::atomic<bool> unhandled_ { false };
};

} // namespace platform::media::gst
