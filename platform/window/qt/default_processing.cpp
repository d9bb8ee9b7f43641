/*
 * Default message handling for CWnd. Default reruns the message being dispatched through
 * DefWindowProc. DefWindowProc handles system commands and icon background erasing itself, passes
 * everything else to the window's implementation, and otherwise answers 0.
 */
#include <QPainter>

#include "platform/window/qt/dialog_window.h"
#include "platform/window/qt/paint_context.h"
#include "platform/window/qt/seam_hooks.h"

using platform::window::WindowImpl;

LRESULT CWnd::Default() {
    // Each message passed on to default handling is counted before it is handled.
    platform::window::CountDefaultProcessed(current_.message);
    return DefWindowProc(current_.message, current_.wParam, current_.lParam);
}

namespace {

// Without an implementation or widget, only SC_CLOSE does anything, since it just sends WM_CLOSE.
void RunSystemCommand(CWnd& window, WindowImpl* impl, UINT command) {
    QWidget* widget = impl != nullptr ? impl->widget() : nullptr;
    switch (command) {
    case SC_CLOSE:
        window.SendMessage(WM_CLOSE);
        break;
    case SC_MINIMIZE:
        if (widget != nullptr)
            widget->showMinimized();
        break;
    case SC_MAXIMIZE:
        if (widget != nullptr)
            widget->showMaximized();
        break;
    case SC_RESTORE:
        if (widget != nullptr)
            widget->showNormal();
        break;
    default:
        break;
    }
}

} // namespace

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits of wParam are masked off, so 0xF063 is handled as SC_CLOSE (0xF060).
        RunSystemCommand(*this, impl_.get(), static_cast<UINT>(wParam & 0xFFF0));
        return 0;
    case WM_ICONERASEBKGND:
        // The answer is 1, meaning erased, only when the HDC belongs to a paint context.
        if (auto* context = platform::window::PaintContextOf(reinterpret_cast<HDC>(wParam))) {
            context->painter.fillRect(context->area, context->background);
            return 1;
        }
        return 0;
    case WM_PAINT: // the client area's background is painted by the toolkit
    default:
        break;
    }
    if (impl_) {
        if (std::optional<LRESULT> result = impl_->DefaultMessage(message, wParam, lParam))
            return *result;
    }
    return 0;
}
