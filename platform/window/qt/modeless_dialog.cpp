/*
 * Creates and destroys modeless dialogs: CreateIndirect builds the window, lists the dialog in
 * ModelessDialogs and shows it without a loop; DestroyWindow unlists it and destroys the window.
 */
#include "platform/window/app.h"
#include "platform/window/qt/dialog_window.h"
#include "platform/window/qt/seam_hooks.h"

using platform::window::DialogWindow;

BOOL CDialog::CreateIndirect(const platform::window::DialogTemplate& dialogTemplate) {
    // FALSE when the dialog already has a window or is running modally.
    if (impl() != nullptr || modal_ != nullptr)
        return FALSE;
    CWnd* owner = parent_ != nullptr ? parent_ : (AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr);
    QWidget* ownerWidget = owner != nullptr && owner != this && owner->impl() != nullptr
        ? owner->impl()->widget()
        : nullptr;
    if (ownerWidget != nullptr)
        ownerWidget = ownerWidget->window();
    auto window = std::make_unique<DialogWindow>(dialogTemplate, this, ownerWidget);
    DialogWindow* dialogWindow = window.get();
    AttachImpl(std::move(window));
    // Listed before WM_INITDIALOG, so the dialog is already among ModelessDialogs while it
    // initialises.
    platform::window::AddModelessDialog(this);
    if (SendMessage(WM_INITDIALOG, 0, 0) != 0)
        dialogWindow->FocusFirstTabStop();
    dialogWindow->Show();
    return TRUE;
}

BOOL CDialog::DestroyWindow() {
    // A modal dialog is ended by EndDialog, not here.
    if (impl() == nullptr || modal_ != nullptr)
        return FALSE;
    platform::window::RemoveModelessDialog(this);
    DetachImpl(); // destroys the window
    return TRUE;
}
