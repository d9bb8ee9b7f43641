#include "platform/media/gst/bus_error_relay.h"

#include <cstdio>
#include <optional>

#include "platform/media/gst/camera_read_retry.h"

namespace platform::media::gst {
namespace {

BusNotice ErrorNotice(GstMessage* message) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    BusNotice notice;
    notice.kind = BusNotice::Kind::Error;
    notice.text = error && error->message ? error->message : "";
    notice.domain = error ? error->domain : 0;
    notice.code = error ? error->code : 0;
    std::fprintf(stderr, "camlark: media error from %s: %s\n",
        GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), notice.text.c_str());
    g_clear_error(&error);
    g_free(debug);
    return notice;
}

// An error's notice: a failed camera read is told by what Linux gave for it, or, when it is to be
// retried, as such; none for the camera source's own report that follows the failed read.
std::optional<BusNotice> CameraOrErrorNotice(GstMessage* message) {
    const CameraReadError read = ClassifyCameraReadError(message);
    switch (read.kind) {
    case CameraReadError::Kind::None:
        return ErrorNotice(message);
    case CameraReadError::Kind::Follows:
        return std::nullopt;
    case CameraReadError::Kind::Retry:
    case CameraReadError::Kind::Fatal:
        break;
    }
    BusNotice notice;
    const bool retry = read.kind == CameraReadError::Kind::Retry;
    notice.kind = retry ? BusNotice::Kind::CameraReadFailed : BusNotice::Kind::Error;
    notice.text = read.reason;
    notice.domain = GST_RESOURCE_ERROR;
    notice.code = GST_RESOURCE_ERROR_READ;
    std::fprintf(stderr, "camlark: camera read failed on %s: %s%s\n",
        GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), notice.text.c_str(),
        retry ? "; opening it again" : "");
    return notice;
}

bool IsRecordingEnded(GstMessage* message) {
    const GstStructure* structure = gst_message_get_structure(message);
    return GST_MESSAGE_TYPE(message) == GST_MESSAGE_APPLICATION && structure
        && gst_structure_has_name(structure, kRecordingEndedMessage);
}

BusNotice RecordingEndedNotice(GstMessage* message) {
    BusNotice notice;
    notice.kind = BusNotice::Kind::RecordingEnded;
    gint result = E_FAIL;
    gst_structure_get_int(gst_message_get_structure(message), "result", &result);
    notice.result = static_cast<HRESULT>(result);
    return notice;
}

} // namespace

BusErrorRelay::BusErrorRelay(GstElement* pipeline, std::function<void(const BusNotice&)> onNotice)
    : bus_(BusHandle::Adopt(gst_element_get_bus(pipeline))), onNotice_(std::move(onNotice)) {
    gst_bus_set_sync_handler(bus_.get(), OnMessage, this, nullptr);
}

BusErrorRelay::~BusErrorRelay() {
    gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
}

// Every message is dropped here: nothing else reads the bus, so none may pile up on it.
GstBusSyncReply BusErrorRelay::OnMessage(GstBus*, GstMessage* message, gpointer self) {
    std::optional<BusNotice> notice;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        notice = CameraOrErrorNotice(message);
    else if (IsRecordingEnded(message))
        notice = RecordingEndedNotice(message);
    if (notice) {
        if (GST_IS_ELEMENT(GST_MESSAGE_SRC(message)))
            notice->source = ElementHandle::Ref(GST_ELEMENT(GST_MESSAGE_SRC(message)));
        static_cast<BusErrorRelay*>(self)->Queue(std::move(*notice));
    }
    // A handler that drops a message owns it: left unreffed, each message would keep its source
    // element, and with it the whole pipeline and its frames, alive for good.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void BusErrorRelay::Queue(BusNotice notice) {
    bool first = false;
    {
        std::lock_guard guard(lock_);
        first = pending_.empty();
        pending_.push_back(std::move(notice));
    }
    if (first)
        windowThread_.Post([this] { DeliverPending(); });
}

void BusErrorRelay::DeliverPending() {
    for (;;) {
        BusNotice notice;
        {
            std::lock_guard guard(lock_);
            if (pending_.empty())
                return;
            notice = std::move(pending_.front());
            pending_.pop_front();
        }
        onNotice_(notice);
    }
}

void BusErrorRelay::DropPending() {
    std::deque<BusNotice> dropped;
    std::lock_guard guard(lock_);
    dropped.swap(pending_);
}

} // namespace platform::media::gst
