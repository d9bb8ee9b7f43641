/*
 * Reads the state of the framework's Qt-backed windows for tests. Handles map through
 * WindowImpl::FromHandle to their widgets, and dialogs to their DialogWindow, whose controls, list
 * boxes and menus are then read straight from Qt. The queries return empty lists, -1 or
 * default-valued facts when a handle maps to no window or no dialog. Template-based helpers
 * measure decoration and dialog units without showing a window.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/testing/scripted_user.h"
#include "platform/window/qt/dialog_font.h"
#include "platform/window/qt/dialog_window.h"
#include "platform/window/qt/seam_hooks.h"

namespace platform::testing {

using platform::window::DialogWindow;
using platform::window::WindowImpl;

namespace {

// Null both for an unknown handle and for a window that is not a dialog.
DialogWindow* DialogOf(HWND window) {
    WindowImpl* impl = WindowImpl::FromHandle(window);
    return impl != nullptr ? impl->AsDialog() : nullptr;
}

// Null when the dialog or the control is missing, or when the control's widget is not a
// QListWidget.
QListWidget* ListOf(HWND dialog, int controlId) {
    DialogWindow* window = DialogOf(dialog);
    platform::window::Control* control
        = window != nullptr ? window->FindControl(controlId) : nullptr;
    return control != nullptr ? qobject_cast<QListWidget*>(control->impl()->widget()) : nullptr;
}

} // namespace

// Both forward to the window layer's count of messages that reached default processing.
int TimesDefaultProcessed(UINT message) {
    return platform::window::TimesDefaultProcessed(message);
}
void ResetTimesDefaultProcessed() {
    platform::window::ResetTimesDefaultProcessed();
}

// With no widget behind the handle, the facts keep their defaults. A top-level widget is measured
// with its frame, a child by its geometry relative to its parent.
WindowFacts GetWindowFacts(HWND window) {
    WindowFacts facts;
    WindowImpl* impl = WindowImpl::FromHandle(window);
    QWidget* widget = impl != nullptr ? impl->widget() : nullptr;
    if (widget == nullptr)
        return facts;
    QRect outer = widget->isWindow() ? widget->frameGeometry() : widget->geometry();
    facts.x = outer.x();
    facts.y = outer.y();
    facts.width = outer.width();
    facts.height = outer.height();
    facts.topmost = widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    facts.visible = widget->isVisible();
    facts.minimised = widget->isMinimized();
    facts.caption = impl->Text();
    // A plain window's client size is its widget's own size; a dialog reports its client widget
    // instead. The icon position is set only once the dialog has drawn an icon.
    QWidget* client = widget;
    if (DialogWindow* dialog = impl->AsDialog()) {
        client = dialog->client();
        facts.hasIcon = dialog->hasIcon();
        facts.style = dialog->dialogTemplate().style;
        facts.exStyle = dialog->dialogTemplate().exStyle;
        if (std::optional<QPoint> icon = dialog->lastIconDrawn()) {
            facts.iconX = icon->x();
            facts.iconY = icon->y();
        }
    }
    facts.clientWidth = client->width();
    facts.clientHeight = client->height();
    return facts;
}

RECT DecorationOfDialog(UINT templateId) {
    RECT decoration { 0, 0, 0, 0 };
    const platform::window::DialogTemplate* dialog = platform::window::FindDialog(templateId);
    if (dialog == nullptr)
        return decoration;
    // A temporary window is built from the template, without a parent, only to measure its
    // decoration. Left and top are negated so that adding the RECT to a client rectangle grows it:
    // margins 4, 30, 4, 4 give {-4, -30, 4, 4}, and client {0, 0, 100, 50} becomes {-4, -30, 104,
    // 54}.
    const DialogWindow window(*dialog, nullptr, nullptr);
    const QMargins around = window.Decoration();
    return RECT { -around.left(), -around.top(), around.right(), around.bottom() };
}

namespace {

// Only line edits and list widgets can report a border; every other widget counts as borderless.
bool HasBorder(QWidget* widget) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->hasFrame();
    if (auto* list = qobject_cast<QListWidget*>(widget))
        return list->frameShape() != QFrame::NoFrame;
    return false;
}

// Without a widget, only id and kind are filled. A tab stop means exactly Qt::StrongFocus, so a
// widget taking focus by click or tab alone does not count.
ControlFacts FactsOf(const platform::window::Control& control) {
    ControlFacts facts;
    facts.id = control.id;
    facts.kind = control.kind;
    QWidget* widget = control.impl()->widget();
    if (widget == nullptr)
        return facts;
    facts.text = control.impl()->Text();
    QRect place = widget->geometry();
    facts.x = place.x();
    facts.y = place.y();
    facts.width = place.width();
    facts.height = place.height();
    auto* button = qobject_cast<QPushButton*>(widget);
    facts.isDefault = button != nullptr && button->isDefault();
    facts.tabStop = widget->focusPolicy() == Qt::StrongFocus;
    facts.border = HasBorder(widget);
    return facts;
}

} // namespace

std::vector<ControlFacts> DialogControls(HWND dialog) {
    std::vector<ControlFacts> controls;
    if (DialogWindow* window = DialogOf(dialog)) {
        for (const platform::window::Control& control : window->controls())
            controls.push_back(FactsOf(control));
    }
    return controls;
}

// Items come in row order, converted from QString; empty when the list is not found.
std::vector<std::u16string> ListBoxItems(HWND dialog, int controlId) {
    std::vector<std::u16string> items;
    if (QListWidget* list = ListOf(dialog, controlId)) {
        for (int row = 0; row < list->count(); ++row)
            items.push_back(platform::window::FromQString(list->item(row)->text()));
    }
    return items;
}

// -1 when the list is missing or nothing is selected; otherwise the row of the first entry
// selectedItems returns.
int ListBoxSelection(HWND dialog, int controlId) {
    QListWidget* list = ListOf(dialog, controlId);
    if (list == nullptr || list->selectedItems().isEmpty())
        return -1;
    return list->row(list->selectedItems().front());
}

// Outputs are zeroed first, so an unknown template yields 0 by 0. The conversion uses the base
// units of the template's own dialog font.
void DialogUnitsToPixels(UINT templateId, int cx, int cy, int* width, int* height) {
    *width = 0;
    *height = 0;
    const platform::window::DialogTemplate* dialog = platform::window::FindDialog(templateId);
    if (dialog == nullptr)
        return;
    platform::window::DialogBaseUnits units
        = platform::window::BaseUnitsOf(platform::window::DialogFont(*dialog));
    *width = platform::window::DialogUnitsToPixelsX(cx, units);
    *height = platform::window::DialogUnitsToPixelsY(cy, units);
}

// Empty when the handle is not a dialog.
std::vector<std::pair<std::u16string, UINT>> SystemMenuItems(HWND window) {
    DialogWindow* dialog = DialogOf(window);
    return dialog != nullptr ? dialog->systemMenu().menu().Items(true)
                             : std::vector<std::pair<std::u16string, UINT>> {};
}

// Empty when the handle is not a dialog or the dialog has no menu bar.
std::vector<std::pair<std::u16string, UINT>> MenuBarItems(HWND window) {
    DialogWindow* dialog = DialogOf(window);
    if (dialog == nullptr || dialog->menuBar() == nullptr)
        return {};
    return dialog->menuBar()->Items(false);
}

} // namespace platform::testing
