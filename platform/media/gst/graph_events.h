// The events of one graph, queued on the window thread for the application, which hears of them
// through a window message.
#pragma once

#include <deque>
#include <string>

#include "platform/media/filters.h"

namespace platform::media::gst {

class GraphEvents {
public:
    GraphEvents() = default;
    GraphEvents(const GraphEvents&) = delete;
    GraphEvents& operator=(const GraphEvents&) = delete;
    ~GraphEvents();

    // Queues an event and posts the notify message, when a window is set.
    void Queue(LONG code, LONG_PTR param1, LONG_PTR param2);
    // Queues EC_ERRORABORTEX with `result` and a copy of `reason` (none when empty).
    void QueueAbort(HRESULT result, const std::u16string& reason);

    HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData);
    // The oldest event; E_ABORT when there is none (nothing is produced while the window thread
    // waits, so the time-out is not waited for).
    HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2);
    static HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2);

private:
    struct Event {
        LONG code;
        LONG_PTR param1;
        LONG_PTR param2;
    };
    std::deque<Event> events_;
    OAHWND window_ = 0;
    LONG message_ = 0;
    LONG_PTR instanceData_ = 0;
};

} // namespace platform::media::gst
