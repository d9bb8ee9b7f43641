// The widgets of a dialog window: the top-level frame, which turns keys, the close box, resizes and
// right clicks into messages, and the client area, which turns paints into WM_PAINT.
#pragma once

#include <QWidget>

namespace platform::window {

class DialogWindow;

class DialogFrame : public QWidget {
public:
    DialogFrame(DialogWindow* window, QWidget* parent, Qt::WindowFlags flags);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    DialogWindow* window_;
};

class ClientArea : public QWidget {
public:
    ClientArea(DialogWindow* window, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    DialogWindow* window_;
};

} // namespace platform::window
