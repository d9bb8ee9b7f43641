// The toolkit's side of a window: the widget behind a handle, and the way toolkit events reach the
// application's CWnd as messages.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/window/wnd.h"

namespace platform::window {

class DialogWindow;

class WindowImpl {
public:
    explicit WindowImpl(CWnd* owner) : owner_(owner) { }
    virtual ~WindowImpl() = default;
    WindowImpl(const WindowImpl&) = delete;
    WindowImpl& operator=(const WindowImpl&) = delete;

    HWND handle() { return reinterpret_cast<HWND>(this); }
    CWnd* owner() const { return owner_; }
    // Stops messages to the owner: the window is being torn down.
    void Disown() { owner_ = nullptr; }
    // Runs `message` through the owner's WindowProc; 0 when the window has no owner any more.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The outer widget (a top-level window or a control); may be null once destroyed.
    virtual QWidget* widget() const = 0;
    virtual DialogWindow* AsDialog() { return nullptr; }
    virtual void SetText(const std::u16string& text);
    virtual std::u16string Text() const;
    // Default processing of messages that belong to this kind of window (list box messages and
    // the like); nothing when the kind has none for `message`.
    virtual std::optional<LRESULT> DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Window timers: WM_TIMER(id) to the owner every `periodMs`.
    void StartTimer(UINT_PTR id, int periodMs);
    bool StopTimer(UINT_PTR id);
    // The period of timer `id` in milliseconds, or -1 when it is not running.
    int TimerPeriod(UINT_PTR id) const;

    // The window of a handle that is alive now, or null.
    static WindowImpl* FromHandle(HWND handle);

private:
    CWnd* owner_;
    std::map<UINT_PTR, std::unique_ptr<QTimer>> timers_;
};

QString ToQString(const std::u16string& text);
QString ToQString(const TCHAR* text);
std::u16string FromQString(const QString& text);

} // namespace platform::window
