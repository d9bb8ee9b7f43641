// The temporary recording file's name, reserved once when the main dialog is made.
#include "platform/system/files.h"
#include "shell/capture_dialog.h"

namespace {

constexpr DWORD kTempPathUnits = 256;

} // namespace

void CCaptureDialog::ReserveCaptureFileName() {
    TCHAR folder[kTempPathUnits];
    DWORD length = GetTempPath(kTempPathUnits, folder);
    if (length == 0 || length > kTempPathUnits - 1)
        return;
    TCHAR name[MAX_PATH];
    if (GetTempFileName(folder, u"TFR", 0, name) == 0)
        return;
    HANDLE file = CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr);
    m_captureFile = name;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    // Only the name stays reserved: the recording creates the file again.
    DeleteFile(name);
}
