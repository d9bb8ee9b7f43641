/*
 * Links a toolkit window to its owning CWnd. Send passes messages to the owner's WindowProc while
 * an owner is set. Each timer id gets its own QTimer, and every tick is sent as WM_TIMER. It also
 * converts between UTF-16 strings and QString.
 */
#include "platform/window/qt/window_impl.h"
#include "platform/window/qt/shown_text.h"

namespace platform::window {

LRESULT WindowImpl::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    if (owner_ == nullptr)
        return 0;
    return owner_->WindowProc(message, wParam, lParam);
}

void WindowImpl::SetText(const std::u16string& text) {
    if (QWidget* w = widget())
        w->setWindowTitle(ShownText(text));
}

std::u16string WindowImpl::Text() const {
    QWidget* w = widget();
    return w == nullptr ? std::u16string() : FromQString(w->windowTitle());
}

std::optional<LRESULT> WindowImpl::DefaultMessage(UINT, WPARAM, LPARAM) {
    return std::nullopt;
}

void WindowImpl::StartTimer(UINT_PTR id, int periodMs) {
    // operator[] makes an empty slot for a new id. An id that already has a timer keeps its QTimer
    // and connection, and start below restarts it with the new period.
    auto& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        // The timer is the connection's context, so its lambda can no longer run once the timer is
        // deleted.
        QObject::connect(
            timer.get(), &QTimer::timeout, timer.get(), [this, id] { Send(WM_TIMER, id, 0); });
    }
    timer->start(periodMs);
}

bool WindowImpl::StopTimer(UINT_PTR id) {
    auto found = timers_.find(id);
    if (found == timers_.end())
        return false;
    // The timer may be the one whose tick is being handled now: let it finish first.
    QTimer* timer = found->second.release();
    timers_.erase(found);
    timer->stop();
    timer->deleteLater();
    return true;
}

int WindowImpl::TimerPeriod(UINT_PTR id) const {
    auto found = timers_.find(id);
    // A timer still in the map but not active also reports -1.
    return found == timers_.end() || !found->second->isActive() ? -1 : found->second->interval();
}

WindowImpl* WindowImpl::FromHandle(HWND handle) {
    CWnd* window = CWnd::FromHandle(handle);
    return window == nullptr ? nullptr : window->impl();
}

QString ToQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString ToQString(const TCHAR* text) {
    return text == nullptr ? QString() : QString::fromUtf16(text);
}

std::u16string FromQString(const QString& text) {
    // The length is counted in UTF-16 code units, so surrogate pairs are copied unchanged.
    return std::u16string(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

} // namespace platform::window
