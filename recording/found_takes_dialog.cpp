/*
 * Lists the found takes and lets the user save or discard them one at a time. OnInitDialog fills
 * the list from m_lines and records in listed_ the take of each line. Both buttons hand the
 * selected line's take to m_save or m_discard through ActOnSelected, and the line is removed only
 * when the callback returns true.
 */
#include "recording/found_takes_dialog.h"

#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CFoundTakesDialog, CDialog)
ON_COMMAND(IDC_FOUND_TAKE_SAVE, OnSave)
ON_COMMAND(IDC_FOUND_TAKE_DISCARD, OnDiscard)
END_MESSAGE_MAP()

CFoundTakesDialog::CFoundTakesDialog(CWnd* parent) : CDialog(IDD_FOUND_TAKES, parent) { }

BOOL CFoundTakesDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    CWnd* list = GetDlgItem(IDC_FOUND_TAKE_LIST);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        list->SendMessage(
            LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(m_lines[i])));
        // listed_ starts as 0, 1, 2 and so on, and keeps mapping a line to its take as earlier
        // lines are deleted.
        listed_.push_back(i);
    }
    list->SendMessage(LB_SETCURSEL, 0);
    return TRUE;
}

void CFoundTakesDialog::OnSave() {
    ActOnSelected(m_save);
}

void CFoundTakesDialog::OnDiscard() {
    ActOnSelected(m_discard);
}

// Acts on the take of the selected line; once it is gone its line goes, the next is selected, and
// with none left the dialog ends.
void CFoundTakesDialog::ActOnSelected(const std::function<bool(size_t take)>& act) {
    CWnd* list = GetDlgItem(IDC_FOUND_TAKE_LIST);
    const LRESULT line = list->SendMessage(LB_GETCURSEL);
    // With no selection the list gives a negative LB_ERR, and nothing happens; a false result from
    // the callback keeps the line.
    if (line < 0 || size_t(line) >= listed_.size() || !act(listed_[size_t(line)]))
        return;
    list->SendMessage(LB_DELETESTRING, WPARAM(line));
    listed_.erase(listed_.begin() + line);
    if (listed_.empty()) {
        EndDialog(IDOK);
        return;
    }
    list->SendMessage(LB_SETCURSEL, WPARAM(std::min<size_t>(size_t(line), listed_.size() - 1)));
}
