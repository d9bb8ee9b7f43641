/*
 * Implements CWnd and CMenu members on top of the Qt window layer. A process-wide map ties each
 * handle to its CWnd. Most calls reach the widget through the attached WindowImpl, and dialog-only
 * features go through its DialogWindow. A window without an impl or widget gets zero, FALSE or
 * null back, and nothing is done. Messages pass through WindowProc, which tries the message map,
 * then the application, then Default. Posted messages look the handle up again when they run.
 */
#include <algorithm>
#include <climits>
#include <map>
#include <string>

#include <QLineEdit>

#include "platform/com/fault_point.h"
#include "platform/window/app.h"
#include "platform/window/qt/controls.h"
#include "platform/window/qt/dialog_window.h"

using platform::window::DialogWindow;
using platform::window::WindowImpl;

namespace {

std::map<HWND, CWnd*>& Windows() {
    // Built on first use, so its order of construction against other static objects does not
    // matter.
    static std::map<HWND, CWnd*> windows;
    return windows;
}

DialogWindow* DialogOf(const CWnd* window) {
    return window->impl() != nullptr ? window->impl()->AsDialog() : nullptr;
}

} // namespace

// Only its address is used: SetWindowPos compares insertAfter with it to ask for a topmost window.
const CWnd CWnd::wndTopMost;

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (impl_) {
        Windows().erase(m_hWnd);
        impl_.reset();
    }
}

// Handles that were never attached, or were detached already, give null.
CWnd* CWnd::FromHandle(HWND window) {
    auto found = Windows().find(window);
    return found == Windows().end() ? nullptr : found->second;
}

void CWnd::AttachImpl(std::unique_ptr<WindowImpl> impl) {
    // Replacing an impl first unregisters the old handle. The handle is the impl's own address, so
    // each live impl has its own key in the map.
    if (impl_)
        DetachImpl();
    impl_ = std::move(impl);
    m_hWnd = impl_->handle();
    Windows()[m_hWnd] = this;
}

std::unique_ptr<WindowImpl> CWnd::DetachImpl() {
    Windows().erase(m_hWnd);
    m_hWnd = nullptr;
    // Leaves impl_ empty, so the destructor has nothing to unregister; the caller now owns the
    // returned impl.
    return std::move(impl_);
}

CMenu* CWnd::GetMenu() {
    DialogWindow* dialog = DialogOf(this);
    return dialog != nullptr && dialog->menuBar() != nullptr ? dialog->menuBar()->menu() : nullptr;
}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    DialogWindow* dialog = DialogOf(this);
    if (dialog == nullptr)
        return nullptr;
    // With revert set the system menu is restored, and no menu is returned.
    if (revert) {
        dialog->systemMenu().Revert();
        return nullptr;
    }
    return dialog->systemMenu().menu().menu();
}

void CWnd::SetWindowText(LPCTSTR text) {
    if (impl_)
        impl_->SetText(CString(text).str());
}

CString CWnd::GetWindowText() const {
    return impl_ ? CString(impl_->Text()) : CString();
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    DialogWindow* dialog = DialogOf(this);
    return dialog != nullptr ? dialog->SetIcon(icon, big != FALSE) : nullptr;
}

BOOL CWnd::IsIconic() const {
    QWidget* widget = impl_ ? impl_->widget() : nullptr;
    // Asks the top-level window, so a control reports the minimised state of the window it sits
    // in.
    return widget != nullptr && widget->window()->isMinimized() ? TRUE : FALSE;
}

void CWnd::GetClientRect(RECT* rect) const {
    *rect = RECT { 0, 0, 0, 0 };
    DialogWindow* dialog = DialogOf(this);
    // Client coordinates always start at 0,0. A dialog measures its client widget, and any other
    // window measures its whole widget.
    QWidget* area = dialog != nullptr ? dialog->client() : impl_ ? impl_->widget() : nullptr;
    if (area != nullptr)
        *rect = RECT { 0, 0, area->width(), area->height() };
}

void CWnd::GetWindowRect(RECT* rect) const {
    *rect = RECT { 0, 0, 0, 0 };
    DialogWindow* dialog = DialogOf(this);
    QWidget* widget = dialog != nullptr ? dialog->widget() : impl_ ? impl_->widget() : nullptr;
    if (widget == nullptr)
        return;
    // Uses the frame of the top-level window, so a control gets its window's outer rectangle.
    // Right and bottom are exclusive: left 10 and width 300 give right 310.
    const QRect outer = widget->window()->frameGeometry();
    *rect = RECT { outer.left(), outer.top(), outer.left() + outer.width(),
        outer.top() + outer.height() };
}

void CWnd::CalcWindowRect(RECT* clientRect) const {
    DialogWindow* dialog = DialogOf(this);
    if (dialog == nullptr)
        return;
    // Grows a client rectangle by the dialog's decoration margins. Any other window leaves the
    // rectangle as given.
    const QMargins around = dialog->Decoration();
    clientRect->left -= around.left();
    clientRect->top -= around.top();
    clientRect->right += around.right();
    clientRect->bottom += around.bottom();
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    DialogWindow* dialog = DialogOf(this);
    if (dialog == nullptr || dialog->widget() == nullptr)
        return FALSE;
    // Only SWP_NOMOVE, SWP_NOSIZE and SWP_SHOWWINDOW are read, and any other flag has no effect.
    dialog->Place(insertAfter == &wndTopMost, QRect(x, y, cx, cy), (flags & SWP_NOMOVE) == 0,
        (flags & SWP_NOSIZE) == 0, (flags & SWP_SHOWWINDOW) != 0);
    return TRUE;
}

void CWnd::SetFocus() {
    QWidget* widget = impl_ ? impl_->widget() : nullptr;
    if (widget == nullptr)
        return;
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->selectAll();
}

BOOL CWnd::EnableWindow(BOOL enable) {
    QWidget* widget = impl_ ? impl_->widget() : nullptr;
    if (widget == nullptr)
        return FALSE;
    // The result says whether the window was disabled before the call; it does not report success.
    BOOL wasGreyed = widget->isEnabled() ? FALSE : TRUE;
    widget->setEnabled(enable != FALSE);
    return wasGreyed;
}

BOOL CWnd::IsWindowEnabled() const {
    QWidget* widget = impl_ ? impl_->widget() : nullptr;
    return widget != nullptr && widget->isEnabled() ? TRUE : FALSE;
}

BOOL CWnd::ShowWindow(int command) {
    QWidget* widget = impl_ ? impl_->widget() : nullptr;
    if (widget == nullptr)
        return FALSE;
    BOOL wasVisible = widget->isVisible() ? TRUE : FALSE;
    // Every command other than SW_HIDE shows, raises and activates the widget alike.
    if (command == SW_HIDE) {
        widget->hide();
    } else {
        widget->show();
        widget->raise();
        widget->activateWindow();
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    QWidget* widget = impl_ ? impl_->widget() : nullptr;
    return widget != nullptr && widget->isVisible() ? TRUE : FALSE;
}

CWnd* CWnd::GetDlgItem(int id) const {
    DialogWindow* dialog = DialogOf(this);
    platform::window::Control* control = dialog != nullptr ? dialog->FindControl(id) : nullptr;
    return control != nullptr ? control->window.get() : nullptr;
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    // With isSigned the value is read back as int: 0xFFFFFFFF shows as -1, and as 4294967295
    // without it.
    long long shown = isSigned ? static_cast<long long>(static_cast<int>(value))
                               : static_cast<long long>(value);
    SetDlgItemText(id, CString::FromUtf8(std::to_string(shown)));
}

void CWnd::SetDlgItemText(int id, LPCTSTR text) {
    if (CWnd* control = GetDlgItem(id))
        control->SetWindowText(text);
}

CString CWnd::GetDlgItemText(int id) const {
    CWnd* control = GetDlgItem(id);
    return control != nullptr ? control->GetWindowText() : CString();
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC) {
    // The fault point's argument is the period asked for, so that tests can see it.
    const std::string asked = std::to_string(elapseMs);
    // An injected result makes the call fail, just as a refused timer does, by returning 0.
    if (platform::InjectedResult("SetTimer", std::u16string(asked.begin(), asked.end())))
        return 0;
    if (!impl_)
        return 0;
    constexpr UINT Floor = 10;
    // The period is clamped to 10 through INT_MAX ms: 0 ticks every 10 ms, and 4294967295 becomes
    // INT_MAX, so the cast to int below cannot go negative.
    UINT period = std::min<UINT>(std::max(elapseMs, Floor), INT_MAX);
    impl_->StartTimer(id, static_cast<int>(period));
    // The TIMERPROC is ignored, so ticks always arrive as WM_TIMER through WindowProc.
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return impl_ && impl_->StopTimer(id) ? TRUE : FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return WindowProc(message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    QWidget* widget = impl_ ? impl_->widget() : nullptr;
    if (widget == nullptr)
        return FALSE;
    // Captures the handle rather than this: the window is looked up when the call runs, and
    // nothing is done if it is gone by then. Qt also drops the call if the widget is deleted
    // first.
    HWND handle = m_hWnd;
    QMetaObject::invokeMethod(
        widget,
        [handle, message, wParam, lParam] {
            if (WindowImpl* window = WindowImpl::FromHandle(handle))
                window->Send(message, wParam, lParam);
        },
        Qt::QueuedConnection);
    return TRUE;
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
    return ::MessageBox(m_hWnd, text, caption != nullptr ? caption : AfxGetAppName(), type);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Saving the outer message lets nested sends from inside a handler restore current_ on return,
    // so Default keeps seeing the message being handled.
    Message outer = current_;
    current_ = Message { message, wParam, lParam };
    LRESULT result = 0;
    if (!DispatchToMap(current_, &result)) {
        // Only an unhandled WM_COMMAND goes on to the application's map. Default runs when neither
        // map takes the message.
        if (message != WM_COMMAND || !RouteUnhandledCommand(current_))
            result = Default();
    }
    current_ = outer;
    return result;
}

bool CWnd::RouteUnhandledCommand(const Message& message) {
    CWinApp* app = AfxGetApp();
    // No result pointer is passed, so a command the application handles leaves WindowProc
    // returning 0.
    return app != nullptr && app->DispatchToMap(message, nullptr);
}

// Reached through the message map, each of these handlers passes its message on to Default.
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}

BOOL SetWindowFullScreen(HWND window, BOOL fullScreen) {
    // Only a dialog window with a live widget can change full-screen state; anything else returns
    // FALSE.
    WindowImpl* impl = WindowImpl::FromHandle(window);
    DialogWindow* dialog = impl != nullptr ? impl->AsDialog() : nullptr;
    if (dialog == nullptr || dialog->widget() == nullptr)
        return FALSE;
    dialog->SetFullScreen(fullScreen != FALSE);
    return TRUE;
}

BOOL IsWindowFullScreen(HWND window) {
    WindowImpl* impl = WindowImpl::FromHandle(window);
    DialogWindow* dialog = impl != nullptr ? impl->AsDialog() : nullptr;
    return dialog != nullptr && dialog->fullScreen() ? TRUE : FALSE;
}

UINT CMenu::EnableMenuItem(UINT id, UINT flags) {
    QAction* item = impl_->Find(id);
    // An id that is not in the menu returns -1 cast to UINT. Otherwise the old state is MF_ENABLED
    // or MF_GRAYED, and MF_DISABLED greys the item just as MF_GRAYED does.
    if (item == nullptr)
        return static_cast<UINT>(-1);
    UINT previous = item->isEnabled() ? MF_ENABLED : MF_GRAYED;
    item->setEnabled((flags & (MF_GRAYED | MF_DISABLED)) == 0);
    return previous;
}

UINT CMenu::GetMenuState(UINT id, UINT) const {
    QAction* item = impl_->Find(id);
    if (item == nullptr)
        return static_cast<UINT>(-1);
    return (item->isEnabled() ? MF_ENABLED : MF_GRAYED) | (item->isChecked() ? MF_CHECKED : 0);
}

DWORD CMenu::CheckMenuItem(UINT id, UINT check) {
    QAction* item = impl_->Find(id);
    if (item == nullptr)
        return static_cast<DWORD>(-1);
    const DWORD previous = item->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    // Made checkable first, because setChecked has no effect on a QAction that is not checkable.
    item->setCheckable(true);
    item->setChecked((check & MF_CHECKED) != 0);
    return previous;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text) {
    bool separator = (flags & MF_SEPARATOR) != 0;
    // A separator needs no text; any other item without text is refused.
    if (!separator && text == nullptr)
        return FALSE;
    impl_->Append(separator, static_cast<UINT>(id), CString(text).str());
    if ((flags & MF_GRAYED) != 0) {
        // The greying is applied by looking the appended id up again after Append.
        if (QAction* item = impl_->Find(static_cast<UINT>(id)))
            item->setEnabled(false);
    }
    return TRUE;
}
