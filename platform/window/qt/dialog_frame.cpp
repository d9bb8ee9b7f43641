/*
 * Turns Qt events on a dialog's top-level frame and on its client area into calls on the
 * DialogWindow or into window messages. Moves, shows and resizes let the window lay out again,
 * send WM_SIZE and re-apply a requested placement. Enter and Escape go to PressEnter and
 * PressEscape. The close box becomes WM_SYSCOMMAND SC_CLOSE, and left double clicks become
 * WM_LBUTTONDBLCLK.
 */
#include "platform/window/qt/dialog_frame.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/window/qt/dialog_window.h"

namespace platform::window {

DialogFrame::DialogFrame(DialogWindow* window, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), window_(window) { }

bool DialogFrame::event(QEvent* event) {
    // The base handler runs first, so the geometry is current when the placement is checked.
    bool handled = QWidget::event(event);
    if (event->type() == QEvent::Move || event->type() == QEvent::Show)
        window_->KeepRequestedFrame();
    return handled;
}

void DialogFrame::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is ignored, so keypad Enter counts. Any other modifier, such as
    // Shift+Enter, falls through to the base handler.
    bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        window_->PressEnter();
    } else if (plain && event->key() == Qt::Key_Escape) {
        event->accept();
        window_->PressEscape();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void DialogFrame::closeEvent(QCloseEvent* event) {
    // The window closes only when its dialog ends; the close box is a request.
    event->ignore();
    // DefWindowProc turns SC_CLOSE into WM_CLOSE.
    window_->Send(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    window_->LayOut();
    window_->ReportSize();
    window_->KeepRequestedFrame();
}

void DialogFrame::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    auto* change = static_cast<QWindowStateChangeEvent*>(event);
    bool wasMinimised = (change->oldState() & Qt::WindowMinimized) != 0;
    // WM_SIZE is re-sent only when minimizing or restoring from minimized; other size changes
    // arrive through resizeEvent.
    if (isMinimized() != wasMinimised)
        window_->ReportSize();
}

void DialogFrame::contextMenuEvent(QContextMenuEvent* event) {
    if ((window_->dialogTemplate().style & WS_SYSMENU) == 0) {
        // Without WS_SYSMENU the event is ignored, so it propagates to the parent.
        event->ignore();
        return;
    }
    event->accept();
    window_->systemMenu().Popup(event->globalPos());
}

ClientArea::ClientArea(DialogWindow* window, QWidget* parent) : QWidget(parent), window_(window) {
    // The toolkit fills the background before Paint sends WM_PAINT.
    setAutoFillBackground(true);
}

void ClientArea::paintEvent(QPaintEvent*) {
    window_->Paint();
}

// A double click in the client area, or on the video inside it, which passes it on.
void ClientArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    const QPoint at = event->position().toPoint();
    window_->Send(
        WM_LBUTTONDBLCLK, 0, static_cast<LPARAM>((at.x() & 0xFFFF) | ((at.y() & 0xFFFF) << 16)));
}

} // namespace platform::window
