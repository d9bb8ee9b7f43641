// Windows, menus, paint contexts and the Win32-style calls on them. A CWnd is the application's
// side of one window; the platform creates and destroys the window itself.
#pragma once

#include <memory>

#include "platform/com/cstring.h"
#include "platform/window/message_map.h"

namespace platform::window {
class WindowImpl; // the toolkit's side of a window
class MenuImpl;
} // namespace platform::window

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// A menu of a window: the menu bar, one of its popups, or the system menu. Owned by its window.
class CMenu {
public:
    explicit CMenu(platform::window::MenuImpl* impl) : impl_(impl) { }
    // Enables (MF_ENABLED) or greys (MF_GRAYED) the item with command `id`, searching sub-menus.
    // Returns the item's previous state (MF_ENABLED or MF_GRAYED), or (UINT)-1 when there is none.
    UINT EnableMenuItem(UINT id, UINT flags);
    // The state of the item with command `id` (MF_ENABLED or MF_GRAYED), or (UINT)-1.
    UINT GetMenuState(UINT id, UINT flags) const;
    // MF_CHECKED puts a check mark by the item, MF_UNCHECKED takes it away; returns the previous
    // state, or -1 when no item carries `id`.
    DWORD CheckMenuItem(UINT id, UINT check);
    // Appends a separator (MF_SEPARATOR) or a text item (MF_STRING) with command `id`.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);

private:
    platform::window::MenuImpl* impl_;
};

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The window's handle; null while there is no window.
    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The CWnd of a handle, or null.
    static CWnd* FromHandle(HWND window);

    // The window handed as `insertAfter` to SetWindowPos to make a window topmost.
    static const CWnd wndTopMost;

    // The menu bar, or null when the window has none.
    CMenu* GetMenu();
    // The system menu (restore, move, minimise, maximise, close, and what was appended); `revert`
    // TRUE restores the default menu and returns null.
    CMenu* GetSystemMenu(BOOL revert);

    void SetWindowText(LPCTSTR text);
    CString GetWindowText() const;
    // Sets the big (TRUE) or small (FALSE) icon; returns the previous one.
    HICON SetIcon(HICON icon, BOOL big);
    BOOL IsIconic() const;
    void GetClientRect(RECT* rect) const;
    // The window's outer place on the screen, frame included (SetWindowPos's units).
    void GetWindowRect(RECT* rect) const;
    // Turns a rectangle of the client area, in screen coordinates, into the window's outer
    // rectangle around it: the menu bar and the frame the window system gives the window (as it
    // tells it now, or as it estimates it before the window is first shown) added.
    void CalcWindowRect(RECT* clientRect) const;
    // Places the window: `insertAfter` &wndTopMost keeps it above windows that are not topmost;
    // (x, y) and (cx, cy) are the outer position and size on the screen, frame included.
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);

    // Gives this window (a control: an edit's text is selected) the keyboard focus.
    void SetFocus();
    // Lets the user work the window (TRUE) or greys it (FALSE); returns TRUE when it was greyed.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    // Shows (SW_SHOW) or hides (SW_HIDE) the window; returns TRUE when it was visible.
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;

    // The child control with number `id`, or null. The CWnd belongs to the dialog.
    CWnd* GetDlgItem(int id) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    void SetDlgItemText(int id, LPCTSTR text);
    CString GetDlgItemText(int id) const;

    // Starts window timer `id` firing every `elapseMs` (raised to 10 ms at the least); WM_TIMER
    // messages come to this window. Returns the timer's id, or 0 when it cannot be made.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC callback);
    BOOL KillTimer(UINT_PTR id);

    // Handles `message` at once (this window's tables, then default processing).
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues `message` for this window's event loop.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // A message box owned by this window.
    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

    // Runs `message` through the tables, then default processing. The toolkit side calls this.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Default processing of the message now being handled.
    LRESULT Default();
    // The base handlers: each runs default processing of the message being handled.
    void OnSysCommand(UINT id, LPARAM param);
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnTimer(UINT_PTR id);
    // Default processing of any message (closing on SC_CLOSE, minimising, painting the background).
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A command no table entry handled: passed to the application object.
    virtual bool RouteUnhandledCommand(const Message& message);

public:
    // The toolkit's side of this window, while it exists.
    platform::window::WindowImpl* impl() const { return impl_.get(); }
    void AttachImpl(std::unique_ptr<platform::window::WindowImpl> impl);
    std::unique_ptr<platform::window::WindowImpl> DetachImpl();

private:
    std::unique_ptr<platform::window::WindowImpl> impl_;
    Message current_ {};
};

// A paint context for a window, valid inside its WM_PAINT handler.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON icon);

    HDC m_hDC = nullptr;

private:
    CWnd* window_;
};

// A message box owned by `owner` (may be null). Returns IDOK, IDCANCEL, IDYES or IDNO.
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
// Ends the message box of `owner` opened last and still open, as if the user had answered it with
// `result` (IDOK for a lone OK button): its MessageBox call returns `result`. FALSE when `owner`
// has none open.
BOOL EndMessageBox(HWND owner, int result);
// A question owned by `owner` (may be null) with three buttons that show `yes`, `no` and
// `cancel`; the first is the default and Escape chooses the last. With `cancel` null there are two,
// and Escape chooses the first. Returns IDYES, IDNO or IDCANCEL.
int AskQuestion(HWND owner, LPCTSTR text, LPCTSTR caption, LPCTSTR yes, LPCTSTR no, LPCTSTR cancel);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// The size of a window icon (SM_CXICON, SM_CYICON): 32.
int GetSystemMetrics(int index);
// SPI_GETWORKAREA: the part of the primary screen that windows may take (without panels and
// docks) into the RECT at `parameter`, in the units of SetWindowPos.
BOOL SystemParametersInfo(UINT action, UINT value, void* parameter, UINT flags);
// Shows the top-level `window` over the whole screen with its menu bar hidden (TRUE), or as it
// was before (FALSE); Escape, while it is so, leaves it instead of cancelling the dialog.
BOOL SetWindowFullScreen(HWND window, BOOL fullScreen);
BOOL IsWindowFullScreen(HWND window);
// Registers the common controls; nothing to do on this platform.
void InitCommonControls();
