// The controls of a dialog, built from its template, and the messages a control answers itself.
#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "platform/window/dialog_units.h"
#include "platform/window/qt/window_impl.h"
#include "platform/window/resources.h"

namespace platform::window {

class ControlWindow : public WindowImpl {
public:
    ControlWindow(CWnd* owner, QWidget* widget, ControlKind kind, int id);

    QWidget* widget() const override { return widget_; }
    ControlKind kind() const { return kind_; }
    int id() const { return id_; }
    void SetText(const std::u16string& text) override;
    std::u16string Text() const override;
    // LB_ADDSTRING, LB_GETCOUNT, LB_DELETESTRING, LB_GETCURSEL, LB_SETCURSEL, LB_GETTEXT.
    std::optional<LRESULT> DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    QPointer<QWidget> widget_;
    ControlKind kind_;
    int id_;
};

// One control of a dialog: its CWnd (which owns the ControlWindow) and its number.
struct Control {
    int id;
    ControlKind kind;
    std::unique_ptr<CWnd> window;
    ControlWindow* impl() const { return static_cast<ControlWindow*>(window->impl()); }
};

// Builds `control` inside `client`; its notifications go to `dialog` (WM_COMMAND, WM_NOTIFY).
Control BuildControl(const ControlTemplate& control, QWidget* client, WindowImpl* dialog,
    const DialogBaseUnits& units);

} // namespace platform::window
