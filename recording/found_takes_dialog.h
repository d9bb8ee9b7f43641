// The list of found takes, when a start finds more than one: the user picks a take and saves or
// discards it; Later leaves the rest for the next start.
#pragma once

#include <functional>
#include <vector>

#include "platform/window/dialog.h"

class CFoundTakesDialog : public CDialog {
public:
    explicit CFoundTakesDialog(CWnd* parent);

    // Set before it is shown: one line for each take, and what Save... and Discard do to the take
    // of a line (its position in m_lines); each is true once the take is gone, its line then too.
    std::vector<CString> m_lines;
    std::function<bool(size_t take)> m_save;
    std::function<bool(size_t take)> m_discard;

protected:
    BOOL OnInitDialog() override;
    void OnSave();
    void OnDiscard();

    DECLARE_MESSAGE_MAP()

private:
    void ActOnSelected(const std::function<bool(size_t take)>& act);

    std::vector<size_t> listed_; // the take of each line still in the list
};
