/*
 * Turns clicks on two stacked arrow buttons, and the Up and Down keys when arrowKeys is set, into
 * calls of one delta callback. The buttons repeat while held and never take focus; a click gives
 * focus to the control itself, so the keys work afterwards.
 */
#include "platform/window/qt/up_down.h"

#include <QKeyEvent>

namespace platform::window {

UpDownWidget::UpDownWidget(QWidget* parent, std::function<void(int)> onDelta, bool arrowKeys)
    : QWidget(parent), onDelta_(std::move(onDelta)), arrowKeys_(arrowKeys),
      up_(MakeArrow(Qt::UpArrow, -1)), down_(MakeArrow(Qt::DownArrow, +1)) {
    // Click focus only, so the arrow keys reach keyPressEvent just after a button or the control
    // was clicked.
    setFocusPolicy(Qt::ClickFocus);
}

QToolButton* UpDownWidget::MakeArrow(Qt::ArrowType arrow, int delta) {
    auto* button = new QToolButton(this);
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    connect(button, &QToolButton::clicked, this, [this, delta] {
        setFocus(Qt::MouseFocusReason);
        onDelta_(delta);
    });
    return button;
}

void UpDownWidget::keyPressEvent(QKeyEvent* event) {
    if (arrowKeys_ && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        onDelta_(event->key() == Qt::Key_Up ? -1 : +1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UpDownWidget::resizeEvent(QResizeEvent*) {
    // An odd height gives the extra row to the lower button: height 21 makes the up button 10 rows
    // and the down button 11.
    int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

} // namespace platform::window
