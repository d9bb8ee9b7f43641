#include "platform/media/gst/bus_error_relay.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>

namespace platform::media::gst {

BusErrorRelay::BusErrorRelay(GstElement* pipeline, std::function<void()> onError)
    : bus_(BusHandle::Adopt(gst_element_get_bus(pipeline))), onError_(std::move(onError)),
      receiver_(std::make_unique<QObject>()) {
    gst_bus_set_sync_handler(bus_.get(), OnMessage, this, nullptr);
}

BusErrorRelay::~BusErrorRelay() {
    gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
}

// Every message is dropped here: nothing else reads the bus, so none may pile up on it.
GstBusSyncReply BusErrorRelay::OnMessage(GstBus*, GstMessage* message, gpointer self) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        std::fprintf(stderr, "camlark: media error from %s: %s\n",
            GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), error ? error->message : "?");
        g_clear_error(&error);
        g_free(debug);
        static_cast<BusErrorRelay*>(self)->Relay();
    }
    // A handler that drops a message owns it: left unreffed, each message would keep its source
    // element, and with it the whole pipeline and its frames, alive for good.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void BusErrorRelay::Relay() {
    if (unhandled_.exchange(true))
        return;
    if (QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            receiver_.get(),
            [this] {
                if (unhandled_.exchange(false))
                    onError_();
            },
            Qt::QueuedConnection);
    }
}

bool BusErrorRelay::TakeUnhandledError() {
    return unhandled_.exchange(false);
}

} // namespace platform::media::gst
