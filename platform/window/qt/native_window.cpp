/*
 * Resolves a handle through WindowImpl::FromHandle; a dialog yields its client widget rather than
 * its outer widget, and an unknown handle yields null.
 */
#include "platform/window/qt/native_window.h"

#include "platform/window/qt/dialog_window.h"

namespace platform::window {

QWidget* ClientWidgetOf(HWND window) {
    WindowImpl* impl = WindowImpl::FromHandle(window);
    if (impl == nullptr)
        return nullptr;
    if (DialogWindow* dialog = impl->AsDialog())
        return dialog->client();
    return impl->widget();
}

} // namespace platform::window
