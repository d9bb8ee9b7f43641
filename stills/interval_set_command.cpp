// Capture › Interval › Set Interval: the new period takes effect at the next start.
#include "shell/capture_dialog.h"
#include "stills/interval_dialog.h"

void CCaptureDialog::OnIntervalSet() {
    CIntervalDialog intervalDialog;
    if (intervalDialog.DoModal() == IDOK)
        m_intervalMs = IntervalMilliseconds(
            intervalDialog.m_hours, intervalDialog.m_minutes, intervalDialog.m_seconds);
}
