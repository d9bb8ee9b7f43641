/*
 * Base behaviour of template dialogs: OnInitDialog fills the controls, OK reads and checks them
 * before ending, and Cancel and close requests end with IDCANCEL. The message map routes
 * WM_INITDIALOG and the IDOK and IDCANCEL commands to these virtual methods, and falls back to
 * CWnd's map.
 */
#include "platform/window/dialog.h"

CDialog::CDialog(UINT templateId, CWnd* parent) : templateId_(templateId), parent_(parent) { }

// The destructor destroys the window only when no modal loop is running.
CDialog::~CDialog() {
    if (modal_ == nullptr)
        DestroyWindow();
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return exchange.failed() ? FALSE : TRUE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed exchange returns FALSE, so the dialog stays open with focus on the faulty control.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) { }

// Sending the close as an IDCANCEL command makes a derived OnCancel run for the close box too.
LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A dialog's close request is its Cancel command.
    if (message == WM_CLOSE)
        return SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return CWnd::DefWindowProc(message, wParam, lParam);
}

const MessageMap* CDialog::GetMessageMap() const {
    static const MessageMap map { CWnd::GetMessageMap(),
        {
            { WM_INITDIALOG, 0, 0,
                [](CCmdTarget& target, const Message&) -> LRESULT {
                    return static_cast<CDialog&>(target).OnInitDialog();
                } },
            platform::window::MapCommand<CDialog>(IDOK, &CDialog::OnOK),
            platform::window::MapCommand<CDialog>(IDCANCEL, &CDialog::OnCancel),
        } };
    return &map;
}
