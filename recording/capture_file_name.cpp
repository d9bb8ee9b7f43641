// The temporary recording file's name, reserved once when the main dialog is made.
#include "platform/system/files.h"
#include "shell/capture_dialog.h"

namespace {

constexpr DWORD kTempPathUnits = 256;

} // namespace

// The temporary folder is this process's own, which no other user can enter, and the name is
// created there exclusively: nothing can be planted under it. The file itself is not reopened:
// only the name stays reserved, and the recording creates the file again.
void CCaptureDialog::ReserveCaptureFileName() {
    TCHAR folder[kTempPathUnits];
    DWORD length = GetTempPath(kTempPathUnits, folder);
    if (length == 0 || length > kTempPathUnits - 1)
        return;
    TCHAR name[MAX_PATH];
    if (GetTempFileName(folder, u"TFR", 0, name) == 0)
        return;
    m_captureFile = name;
    DeleteFile(name);
}
