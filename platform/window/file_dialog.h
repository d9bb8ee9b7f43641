// The save dialog, owned by a window.
#pragma once

#include "platform/window/wnd.h"

class CFileDialog {
public:
    // `openFileDialog` FALSE makes a save dialog. `defaultExtension`, `fileName` and `filter` may
    // be null (none); `flags` takes OFN_HIDEREADONLY and OFN_OVERWRITEPROMPT (a chosen name of an
    // existing file is confirmed by a yes/no question). `parent` owns the dialog.
    CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension = nullptr, LPCTSTR fileName = nullptr,
        DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
        CWnd* parent = nullptr);

    // Runs the dialog modally with the platform's default title; IDOK when a name was chosen (at
    // most 259 characters), IDCANCEL otherwise.
    INT_PTR DoModal();
    // The full chosen path.
    CString GetPathName() const { return path_; }

    BOOL isOpen() const { return open_; }
    DWORD flags() const { return flags_; }
    CWnd* parent() const { return parent_; }

private:
    BOOL open_;
    DWORD flags_;
    CWnd* parent_;
    CString path_;
};
