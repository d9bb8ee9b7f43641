#include "platform/window/qt/dialog_window.h"

#include <cmath>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include "platform/window/qt/dialog_font.h"
#include "platform/window/qt/dialog_frame.h"
#include "platform/window/qt/icons.h"
#include "platform/window/qt/shown_text.h"
#include "platform/window/qt/x11_frame_extents.h"

namespace platform::window {

namespace {

Qt::WindowFlags FlagsOf(const DialogTemplate& dialog, bool owned) {
    Qt::WindowFlags flags = (owned ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
    if ((dialog.style & WS_CAPTION) != 0)
        flags |= Qt::WindowTitleHint;
    if ((dialog.style & WS_SYSMENU) != 0)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((dialog.style & WS_MINIMIZEBOX) != 0 && (dialog.style & WS_SYSMENU) != 0)
        flags |= Qt::WindowMinimizeButtonHint;
    if ((dialog.style & WS_MAXIMIZEBOX) != 0 && (dialog.style & WS_SYSMENU) != 0)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// A menu bar that has the keyboard focus (it keeps it once a menu was opened and closed) takes
// every Escape for itself. Once it highlights no menu, Escape is the dialog's again.
class MenuBarEscape : public QObject {
public:
    MenuBarEscape(QMenuBar* bar, DialogWindow* window) : QObject(bar), bar_(bar), window_(window) {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || bar_->activeAction() != nullptr)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!plain || key->key() != Qt::Key_Escape)
            return false;
        window_->PressEscape();
        return true;
    }

private:
    QMenuBar* bar_;
    DialogWindow* window_;
};

bool IsPushButton(ControlKind kind) {
    return kind == ControlKind::PushButton || kind == ControlKind::DefPushButton;
}

// The frame around a top-level `window`: as the window system reports it once the window is
// framed, or as the platform window knows it, or as the window manager tells it before mapping.
QMargins FrameMarginsOf(QWidget* window) {
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    if (outer != inner)
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
            outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const WId handle = window->winId();
    if (const QMargins known = window->windowHandle()->frameMargins(); !known.isNull())
        return known;
    FrameExtents extents;
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || !GetFrameExtents(static_cast<uint32_t>(handle), &extents))
        return QMargins();
    // The manager's pixels are the X server's; the window's are the desktop's logical ones.
    const qreal scale = window->devicePixelRatioF();
    const auto logical = [scale](int pixels) { return int(std::ceil(pixels / scale)); };
    return QMargins(logical(extents.left), logical(extents.top), logical(extents.right),
        logical(extents.bottom));
}

} // namespace

DialogWindow::DialogWindow(const DialogTemplate& dialog, CWnd* owner, QWidget* parent)
    : WindowImpl(owner), template_(dialog) {
    QFont font = DialogFont(dialog);
    units_ = BaseUnitsOf(font);
    frame_ = new DialogFrame(this, parent, FlagsOf(dialog, parent != nullptr));
    frame_->setFont(font);
    frame_->setWindowTitle(ShownText(dialog.caption));
    if (dialog.menuId != 0) {
        if (const MenuTemplate* menu = FindMenu(dialog.menuId)) {
            auto* bar = new QMenuBar(frame_);
            bar->setFont(QApplication::font());
            menuBar_ = std::make_unique<MenuImpl>(bar, this, WM_COMMAND);
            menuBar_->Build(menu->items);
            new MenuBarEscape(bar, this);
        }
    }
    client_ = new ClientArea(this, frame_);
    systemMenu_ = std::make_unique<SystemMenu>(frame_, this, dialog.style);
    if ((dialog.style & WS_SYSMENU) != 0) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), frame_);
        QObject::connect(shortcut, &QShortcut::activated, frame_,
            [this] { systemMenu_->Popup(frame_->mapToGlobal(QPoint(0, 0))); });
    }
    for (const ControlTemplate& control : dialog.controls)
        controls_.push_back(BuildControl(control, client_, this, units_));
    frame_->resize(DialogUnitsToPixelsX(dialog.cx, units_),
        DialogUnitsToPixelsY(dialog.cy, units_) + menuBarHeight());
    LayOut();
}

DialogWindow::~DialogWindow() {
    Disown();
    for (Control& control : controls_)
        control.impl()->Disown();
    delete frame_.data();
    controls_.clear();
}

QWidget* DialogWindow::widget() const {
    return frame_.data();
}

QWidget* DialogWindow::client() const {
    return frame_ ? client_ : nullptr;
}

void DialogWindow::Show() {
    ShowWhole(frame_);
    frame_->show();
    frame_->activateWindow();
}

void ShowWhole(QWidget* window) {
    // Of the program's own windows, one that stays on top would hide this one.
    bool aboveAll = false;
    for (QWidget* shown : QApplication::topLevelWidgets())
        aboveAll = aboveAll
            || (shown != window && shown->isVisible()
                && shown->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    if (aboveAll && !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QWidget* owner = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
    // The toolkit's own dialogs place themselves so once their layout is done.
    if (owner == nullptr || window->isVisible() || qobject_cast<QDialog*>(window) != nullptr)
        return;
    // Centred over its owner, and moved into the part of the screen windows may take. The frame
    // is not asked for: made for the asking, the window would be made again when shown.
    QScreen* screen = owner->screen();
    QRect outer(QPoint(0, 0), window->size());
    outer.moveCenter(owner->frameGeometry().center());
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        outer.moveLeft(
            std::max(area.left(), std::min(outer.left(), area.right() - outer.width() + 1)));
        outer.moveTop(
            std::max(area.top(), std::min(outer.top(), area.bottom() - outer.height() + 1)));
    }
    window->move(outer.topLeft());
}

int DialogWindow::menuBarHeight() const {
    return menuBar_ && !fullScreen_ ? menuBar_->container()->sizeHint().height() : 0;
}

void DialogWindow::SetFullScreen(bool fullScreen) {
    if (!frame_ || fullScreen == fullScreen_)
        return;
    fullScreen_ = fullScreen;
    if (menuBar_)
        menuBar_->container()->setVisible(!fullScreen);
    if (fullScreen)
        frame_->showFullScreen();
    else
        frame_->showNormal();
    LayOut();
}

void DialogWindow::LayOut() {
    if (!frame_)
        return;
    int barHeight = menuBarHeight();
    if (menuBar_)
        menuBar_->container()->setGeometry(0, 0, frame_->width(), barHeight);
    client_->setGeometry(0, barHeight, frame_->width(), std::max(0, frame_->height() - barHeight));
}

Control* DialogWindow::FindControl(int id) {
    for (Control& control : controls_) {
        if (control.id == id)
            return &control;
    }
    return nullptr;
}

void DialogWindow::FocusControl(int id) {
    Control* control = FindControl(id);
    if (control == nullptr || control->impl()->widget() == nullptr)
        return;
    QWidget* widget = control->impl()->widget();
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->selectAll();
}

void DialogWindow::FocusFirstTabStop() {
    for (const ControlTemplate& control : template_.controls) {
        if ((control.style & WS_TABSTOP) != 0 && control.kind != ControlKind::Static) {
            FocusControl(control.id);
            return;
        }
    }
}

HICON DialogWindow::SetIcon(HICON icon, bool big) {
    HICON& slot = big ? bigIcon_ : smallIcon_;
    HICON previous = slot;
    slot = icon;
    const QIcon* shown = IconOf(bigIcon_ != nullptr ? bigIcon_ : smallIcon_);
    frame_->setWindowIcon(shown != nullptr ? *shown : QIcon());
    return previous;
}

void DialogWindow::Place(bool topmost, const QRect& outer, bool move, bool resize, bool show) {
    bool wasVisible = frame_->isVisible();
    if (topmost != frame_->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        frame_->setWindowFlag(Qt::WindowStaysOnTopHint, topmost); // this hides the window
    // Asked before the window is shown, the window manager tells the frame it will give it.
    const QMargins margins = FrameMargins();
    if (show || wasVisible)
        frame_->show();
    QRect target = outer;
    if (!move)
        target.moveTopLeft(frame_->frameGeometry().topLeft());
    if (!resize)
        target.setSize(frame_->frameGeometry().size());
    const QSize inside(std::max(1, target.width() - margins.left() - margins.right()),
        std::max(1, target.height() - margins.top() - margins.bottom()));
    requested_ = RequestedPlace { target.topLeft(), inside, !margins.isNull() };
    frameCorrections_ = 0;
    KeepRequestedFrame();
}

void DialogWindow::KeepRequestedFrame() {
    // The window system may report the frame's margins only once the window is mapped; until
    // then the window is corrected a few times.
    constexpr int MostCorrections = 8;
    if (!requested_ || !frame_ || frameCorrections_ >= MostCorrections)
        return;
    const QRect inner = frame_->geometry();
    const QRect outer = frame_->frameGeometry();
    if (inner.size() == requested_->inside && outer.topLeft() == requested_->corner) {
        // Once the window system has told the frame, the window is where it was asked to be;
        // later moves and sizes are the user's.
        if (!requested_->framed || outer != inner)
            requested_.reset();
        return;
    }
    ++frameCorrections_;
    frame_->resize(requested_->inside);
    frame_->move(requested_->corner);
}

QMargins DialogWindow::FrameMargins() const {
    if (frame_->testAttribute(Qt::WA_WState_Created))
        return FrameMarginsOf(frame_);
    // Made for the asking, the window would be made again for its real flags: a stand-in of the
    // same flags is asked instead.
    QWidget standIn(nullptr, frame_->windowFlags());
    standIn.resize(frame_->size());
    return FrameMarginsOf(&standIn);
}

QMargins DialogWindow::Decoration() const {
    if (!frame_)
        return QMargins();
    return FrameMargins() + QMargins(0, menuBarHeight(), 0, 0);
}

void DialogWindow::PressEnter() {
    QWidget* focus = frame_->focusWidget();
    const Control* chosen = nullptr;
    for (const Control& control : controls_) {
        if (IsPushButton(control.kind) && control.impl()->widget() == focus)
            chosen = &control;
    }
    for (const Control& control : controls_) {
        if (chosen == nullptr && control.kind == ControlKind::DefPushButton)
            chosen = &control;
    }
    if (chosen == nullptr) {
        Send(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return;
    }
    Send(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen->id), BN_CLICKED),
        reinterpret_cast<LPARAM>(chosen->window->m_hWnd));
}

void DialogWindow::PressEscape() {
    if (fullScreen_) {
        SetFullScreen(false);
        return;
    }
    Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void DialogWindow::ReportSize() {
    if (!frame_)
        return;
    UINT type = frame_->isMinimized() ? SIZE_MINIMIZED
        : frame_->isMaximized()       ? SIZE_MAXIMIZED
                                      : SIZE_RESTORED;
    LPARAM size = type == SIZE_MINIMIZED
        ? 0
        : static_cast<LPARAM>((client_->width() & 0xFFFF) | ((client_->height() & 0xFFFF) << 16));
    Send(WM_SIZE, type, size);
}

void DialogWindow::Paint() {
    painting_ = true;
    Send(WM_PAINT, 0, 0);
    painting_ = false;
}

} // namespace platform::window
