/*
 * Keeps a queue of graph events, oldest first; each Queue posts the notify message once when a
 * window is set, and GetEvent hands the events out in order. An EC_ERRORABORTEX event owns the
 * BSTR in its second parameter. FreeEventParams frees it once the application has fetched the
 * event, and the destructor frees those never fetched.
 */
#include "platform/media/gst/graph_events.h"

#include "platform/com/variant.h"
#include "platform/window/wnd.h"

namespace platform::media::gst {

GraphEvents::~GraphEvents() {
    for (const Event& event : events_)
        FreeEventParams(event.code, event.param1, event.param2);
}

void GraphEvents::Queue(LONG code, LONG_PTR param1, LONG_PTR param2) {
    events_.push_back({ code, param1, param2 });
    // A handle that maps to no window leaves the event queued without a message.
    if (CWnd* window = window_ ? CWnd::FromHandle(reinterpret_cast<HWND>(window_)) : nullptr)
        window->PostMessage(static_cast<UINT>(message_), 0, instanceData_);
}

void GraphEvents::QueueAbort(HRESULT result, const std::u16string& reason) {
    BSTR text = reason.empty() ? nullptr : SysAllocString(reason.c_str());
    Queue(EC_ERRORABORTEX, result, reinterpret_cast<LONG_PTR>(text));
}

HRESULT GraphEvents::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) {
    window_ = window;
    message_ = message;
    instanceData_ = instanceData;
    return S_OK;
}

HRESULT GraphEvents::GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2) {
    if (!code || !param1 || !param2)
        return E_POINTER;
    if (events_.empty())
        return E_ABORT;
    Event event = events_.front();
    events_.pop_front();
    *code = event.code;
    *param1 = event.param1;
    *param2 = event.param2;
    return S_OK;
}

HRESULT GraphEvents::FreeEventParams(LONG code, LONG_PTR, LONG_PTR param2) {
    if (code == EC_ERRORABORTEX)
        SysFreeString(reinterpret_cast<BSTR>(param2));
    return S_OK;
}

} // namespace platform::media::gst
