// A dialog's window: a top-level widget with an optional menu bar above the client area, the
// template's controls, the system menu, icons and placement.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QMargins>
#include <QPointer>
#include <QRect>

#include "platform/window/qt/controls.h"
#include "platform/window/qt/menu_impl.h"
#include "platform/window/qt/window_impl.h"

namespace platform::window {

class DialogFrame;
class ClientArea;

class DialogWindow : public WindowImpl {
public:
    // Builds the window of `dialog` for `owner`, owned by `parent` (may be null); not shown yet.
    DialogWindow(const DialogTemplate& dialog, CWnd* owner, QWidget* parent);
    ~DialogWindow() override;

    QWidget* widget() const override;
    DialogWindow* AsDialog() override { return this; }
    QWidget* client() const;
    const DialogTemplate& dialogTemplate() const { return template_; }
    const DialogBaseUnits& units() const { return units_; }

    void Show();
    MenuImpl* menuBar() { return menuBar_.get(); }
    SystemMenu& systemMenu() { return *systemMenu_; }
    Control* FindControl(int id);
    const std::vector<Control>& controls() const { return controls_; }
    // The focus goes to control `id`; an edit's text is selected.
    void FocusControl(int id);
    void FocusFirstTabStop();

    HICON SetIcon(HICON icon, bool big);
    bool hasIcon() const { return bigIcon_ != nullptr || smallIcon_ != nullptr; }

    // Places the window by its outer frame; `topmost` keeps it above windows that are not.
    void Place(bool topmost, const QRect& outer, bool move, bool resize, bool show);
    // Keeps a requested place once the window system reports the frame's margins: the outer
    // corner where it was asked, and the inside of the frame that it had then.
    void KeepRequestedFrame();
    // What the menu bar and the window system's frame take around the client area, in the
    // desktop's logical pixels: the frame as the window manager tells it (or estimates it before
    // the window is first shown), none without one.
    QMargins Decoration() const;

    // Over the whole screen with the menu bar hidden, or back as it was.
    void SetFullScreen(bool fullScreen);
    bool fullScreen() const { return fullScreen_; }

    // Keyboard and window-system events, as the dialog's own messages.
    void PressEnter();
    void PressEscape();
    void ReportSize();
    void Paint();
    bool painting() const { return painting_; }
    void RecordIconDrawn(int x, int y) { lastIcon_ = QPoint(x, y); }
    std::optional<QPoint> lastIconDrawn() const { return lastIcon_; }

private:
    void LayOut();
    int menuBarHeight() const;
    QMargins FrameMargins() const;

    struct RequestedPlace {
        QPoint corner; // of the outer frame
        QSize inside; // the window inside its frame: menu bar and client area
        bool framed; // a window manager frames the window
    };

    const DialogTemplate& template_;
    DialogBaseUnits units_ {};
    QPointer<DialogFrame> frame_;
    ClientArea* client_ = nullptr;
    std::unique_ptr<MenuImpl> menuBar_;
    std::unique_ptr<SystemMenu> systemMenu_;
    std::vector<Control> controls_;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    bool painting_ = false;
    bool fullScreen_ = false;
    std::optional<QPoint> lastIcon_;
    std::optional<RequestedPlace> requested_;
    int frameCorrections_ = 0;

    friend class DialogFrame;
};

// Before `window` (a dialog, a message box) is first shown: it goes where the user sees it whole,
// centred over its owner within the screen's work area, and above the program's windows that stay
// on top.
void ShowWhole(QWidget* window);

} // namespace platform::window
