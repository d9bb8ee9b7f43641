#include "stills/interval_failures.h"

#include "shell/capture_dialog.h"

void CIntervalFailures::Restart() {
    toldCauses_.clear();
}

void CIntervalFailures::Tell(CCaptureDialog& owner, const CString& cause, const CString& text) {
    if (!toldCauses_.insert(cause.str()).second)
        return;
    pending_.push_back(text);
    if (showing_ || pending_.size() > 1)
        return;
    // A box opened inside the tick's own handler would hold the timer: the toolkit does not run a
    // timer's handler again while it is still running.
    if (!later_.Post([this, &owner] { ShowPending(owner); }))
        ShowPending(owner);
}

void CIntervalFailures::ShowPending(CCaptureDialog& owner) {
    showing_ = true;
    while (!pending_.empty()) {
        const CString text = pending_.front();
        pending_.pop_front();
        if (owner.GetSafeHwnd() != nullptr)
            owner.ShowError(text);
    }
    showing_ = false;
}
