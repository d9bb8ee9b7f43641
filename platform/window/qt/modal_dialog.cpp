/*
 * Runs a dialog modally in a nested Qt event loop: DoModal builds its window, sends WM_INITDIALOG,
 * shows it and blocks until EndDialog stores a result and quits the loop. Both reach a ModalState
 * that lives on DoModal's stack through modal_, which is set only while DoModal runs.
 */
#include <QEventLoop>

#include "platform/window/app.h"
#include "platform/window/qt/dialog_window.h"
#include "platform/window/qt/seam_hooks.h"
#include "platform/window/qt/session_end.h"

using platform::window::DialogWindow;

// Unless EndDialog sets result, DoModal returns IDCANCEL.
struct CDialog::ModalState {
    bool ended = false;
    int result = IDCANCEL;
    QEventLoop* loop = nullptr;
};

namespace {

// Falls back to the application's main window, and never returns the dialog itself, as when the
// main window is this dialog.
CWnd* OwnerOf(CDialog* dialog) {
    CWnd* owner = dialog->GetParent();
    if (owner == nullptr && AfxGetApp() != nullptr)
        owner = AfxGetApp()->m_pMainWnd;
    return owner == dialog ? nullptr : owner;
}

} // namespace

INT_PTR CDialog::DoModal() {
    const platform::window::DialogTemplate* dialogTemplate
        = platform::window::FindDialog(templateId_);
    // -1 when no template matches templateId_ or this dialog's loop already runs.
    if (dialogTemplate == nullptr || modal_ != nullptr)
        return -1;
    CWnd* owner = OwnerOf(this);
    QWidget* ownerWidget
        = owner != nullptr && owner->impl() != nullptr ? owner->impl()->widget() : nullptr;
    if (ownerWidget != nullptr)
        ownerWidget = ownerWidget->window();
    auto window = std::make_unique<DialogWindow>(*dialogTemplate, this, ownerWidget);
    DialogWindow* dialogWindow = window.get();
    if (ownerWidget != nullptr)
        dialogWindow->widget()->setWindowModality(Qt::WindowModal);
    AttachImpl(std::move(window));

    ModalState state;
    // Set before WM_INITDIALOG so that an EndDialog from inside it marks ended, which skips both
    // showing and the loop.
    modal_ = &state;
    platform::window::EnterModalLoop(this);
    LRESULT focusFirst = SendMessage(WM_INITDIALOG, 0, 0);
    // Registered once the main window has made what its ending uses, so that none of that is gone
    // by the time an exit from inside its loop tells it.
    if (AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd == this)
        platform::window::TellSessionEndAtExit();
    if (!state.ended) {
        if (focusFirst != 0)
            dialogWindow->FocusFirstTabStop();
        dialogWindow->Show();
    }
    if (!state.ended) {
        QEventLoop loop;
        state.loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        state.loop = nullptr;
    }
    platform::window::LeaveModalLoop(this);
    modal_ = nullptr;
    DetachImpl(); // destroys the window
    return state.result;
}

void CDialog::EndDialog(int result) {
    // Outside DoModal there is no state to end, so it does nothing.
    if (modal_ == nullptr)
        return;
    modal_->ended = true;
    modal_->result = result;
    if (QWidget* widget = impl() != nullptr ? impl()->widget() : nullptr)
        widget->hide();
    if (modal_->loop != nullptr)
        modal_->loop->exit(result);
}
