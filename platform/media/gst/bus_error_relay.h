// Carries what a pipeline's bus reports (a camera unplugged, a driver error, a full disk, a
// recording that ran out of room) to the window thread, where the graph acts on it. Streaming
// threads only post; they never wait for the window.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/com/hresult.h"
#include "platform/media/gst/gst_handles.h"
#include "platform/window/window_thread_calls.h"

namespace platform::media::gst {

// One report from the bus.
struct BusNotice {
    // CameraReadFailed: a camera's read failed once; its source is to be opened again.
    enum class Kind { Error, RecordingEnded, CameraReadFailed };
    Kind kind = Kind::Error;
    ElementHandle source; // the element that posted it
    std::string text; // an error's message
    GQuark domain = 0; // an error's domain and code
    int code = 0;
    HRESULT result = S_OK; // why a recording ended
};

// The structure name of the application message a multiplexer posts when it ended its recording
// for lack of room; its field "result" holds the reason as a result code.
constexpr const char* kRecordingEndedMessage = "camlark-recording-ended";

class BusErrorRelay {
public:
    // Watches the bus of `pipeline`; `onNotice` runs on the window thread (the thread that made
    // the relay), once for each notice, in the order posted.
    BusErrorRelay(GstElement* pipeline, std::function<void(const BusNotice&)> onNotice);
    BusErrorRelay(const BusErrorRelay&) = delete;
    BusErrorRelay& operator=(const BusErrorRelay&) = delete;
    // Stops watching; notices not yet delivered are dropped. The pipeline must be in NULL.
    ~BusErrorRelay();

    // Delivers the notices that came and were not delivered yet, on the calling thread. Without a
    // window framework nothing carries them to the window thread: the graph calls this at its
    // next call.
    void DeliverPending();
    // Drops the notices not delivered yet.
    void DropPending();

private:
    static GstBusSyncReply OnMessage(GstBus* bus, GstMessage* message, gpointer self);
    void Queue(BusNotice notice);

    BusHandle bus_;
    std::function<void(const BusNotice&)> onNotice_;
    platform::window::WindowThreadCalls windowThread_;
    std::mutex lock_;
    std::deque<BusNotice> pending_;
};

} // namespace platform::media::gst
