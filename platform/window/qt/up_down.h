// The up-down control without a buddy: two arrow buttons, and the arrow keys while it has focus.
#pragma once

#include <functional>

#include <QToolButton>
#include <QWidget>

namespace platform::window {

class UpDownWidget : public QWidget {
public:
    // `onDelta` gets -1 for the up arrow and +1 for the down arrow.
    UpDownWidget(QWidget* parent, std::function<void(int)> onDelta, bool arrowKeys);

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* MakeArrow(Qt::ArrowType arrow, int delta);

    std::function<void(int)> onDelta_;
    bool arrowKeys_;
    QToolButton* up_;
    QToolButton* down_;
};

} // namespace platform::window
