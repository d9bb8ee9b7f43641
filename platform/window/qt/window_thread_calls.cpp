// Posted calls on Qt: each is a queued call on an object that lives on the window thread, so that
// Qt drops what is still queued when the object goes.
#include "platform/window/window_thread_calls.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace platform::window {

struct WindowThreadCalls::Receiver : QObject { };

WindowThreadCalls::WindowThreadCalls() : receiver_(std::make_unique<Receiver>()) { }

WindowThreadCalls::~WindowThreadCalls() = default;

bool WindowThreadCalls::Post(std::function<void()> call) {
    if (!QCoreApplication::instance())
        return false;
    return QMetaObject::invokeMethod(receiver_.get(), std::move(call), Qt::QueuedConnection);
}

} // namespace platform::window
