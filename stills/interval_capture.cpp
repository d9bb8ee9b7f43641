// Capture › Interval › Start and Stop, and the timer tick that takes one snapshot.
#include <cerrno>

#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/window/file_dialog.h"
#include "shell/capture_dialog.h"
#include "stills/interval_names.h"

namespace {

// The id handed to SetTimer; the id SetTimer returns is kept in m_timerId, and that is what
// OnIntervalStop passes to KillTimer.
constexpr UINT_PTR kIntervalTimer = 1;

} // namespace

void CCaptureDialog::OnIntervalStart() {
    CFileDialog folderDialog(FALSE, nullptr, nullptr,
        OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ALLOWFOLDER, nullptr, this);
    if (folderDialog.DoModal() != IDOK)
        return;
    m_snapshotFolder = folderDialog.GetPathName();

    CFileStatus status;
    // A path that already names a directory is used as it stands; anything else is created with
    // _wmkdir.
    bool isFolder
        = CFile::GetStatus(m_snapshotFolder, status) && (status.m_attribute & CFile::directory);
    if (!isFolder && _wmkdir(m_snapshotFolder) != 0) {
        // errno is copied before any other call can overwrite it, and it chooses the message text.
        const int error = errno;
        ShowError(DirectoryErrorText(error, m_snapshotFolder));
        return;
    }
    // Every start clears the causes already told, so a failure repeated from an earlier run is
    // reported once more.
    m_intervalFailures.Restart();
    m_timerId
        = static_cast<UINT>(SetTimer(kIntervalTimer, static_cast<UINT>(m_intervalMs), nullptr));
    if (m_timerId == 0)
        MessageBox(u"Timer Creation Error", u"Timer Creation Error", MB_OK | MB_ICONEXCLAMATION);
    SetIntervalStateMenu(true);
}

void CCaptureDialog::OnIntervalStop() {
    KillTimer(m_timerId);
    SetIntervalStateMenu(false);
}

void CCaptureDialog::TellIntervalFailure(const CString& cause, const CString& text) {
    m_intervalFailures.Tell(*this, cause, text);
}

void CCaptureDialog::OnTimer(UINT_PTR) {
    struct tm local { };
    // The name is the time of day to the second, so a tick at the same time on another day writes
    // over that file.
    LocalTime(CurrentTime(), &local);
    SaveSnapshot(IntervalSnapshotPath(m_snapshotFolder, local, m_formats.picture));
    Default();
}
