/*
 * Fills the list with m_modes in order and selects m_current. On OK it stores the list's selection
 * in m_selection before the dialog closes.
 */
#include "devices/format_dialog.h"

#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CFormatDialog, CDialog)
ON_COMMAND(IDOK, OnOK)
END_MESSAGE_MAP()

CFormatDialog::CFormatDialog() : CDialog(IDD_FORMAT), m_current(-1), m_selection(-1) { }

BOOL CFormatDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    CWnd* list = GetDlgItem(IDC_FORMAT_LIST);
    for (INT_PTR i = 0; i < m_modes.GetSize(); ++i) {
        const CString& mode = m_modes[i];
        list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(mode)));
    }
    // -1 becomes an all-ones WPARAM, which the list box takes as no selection.
    list->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(m_current));
    return TRUE;
}

void CFormatDialog::OnOK() {
    // LB_GETCURSEL gives -1 when no line is selected, and that is stored as it is.
    m_selection = static_cast<int32_t>(GetDlgItem(IDC_FORMAT_LIST)->SendMessage(LB_GETCURSEL));
    CDialog::OnOK();
}
