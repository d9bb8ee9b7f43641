// The save dialog, owned by a window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/wnd.h"

// A save-dialog option of this platform: the name of an existing folder is an answer, as is Save
// pressed inside a folder with no name typed; without it the dialog opens the folder instead.
constexpr DWORD OFN_ALLOWFOLDER = 0x00400000;

// What the save dialog tells before it asks again when the chosen path is longer than the platform
// takes.
constexpr const TCHAR* kPathTooLongText = u"The path is too long: a path can have at most 4095 "
                                          u"bytes and each name in it at most 255.\nPlease choose "
                                          u"a shorter one.";

class CFileDialog {
public:
    // The dialog is always a save dialog; `openFileDialog` is only kept for isOpen().
    // `defaultExtension`, `fileName` and `filter` may be null (none); `filter` lists the types
    // offered as label and pattern pairs, each ended by "|", the list by another
    // ("PNG picture (*.png)|*.png|BMP picture (*.bmp)|*.bmp||"). `flags` takes
    // OFN_HIDEREADONLY, OFN_OVERWRITEPROMPT (a chosen name of an existing file is confirmed by a
    // yes/no question) and OFN_ALLOWFOLDER. `parent` owns the dialog.
    CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension = nullptr, LPCTSTR fileName = nullptr,
        DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
        CWnd* parent = nullptr);

    // The dialog's title; the platform's default one until set.
    void SetTitle(const CString& title) { title_ = title; }

    // Runs the dialog modally with its title; IDOK when a name was chosen,
    // taken exactly as typed (quotes, leading dashes and blanks included), IDCANCEL otherwise. A
    // path longer than the platform takes (4095 bytes, or a name in it over 255) is told in a
    // message box and the dialog asked again.
    INT_PTR DoModal();
    // The full path to write: the chosen path as SetSavedPath's rule makes it.
    CString GetPathName() const { return path_; }
    // How the caller turns a chosen path into the path it writes (an extension appended, say):
    // the replace question asks about that path, the platform's limit is checked on it (a chosen
    // path that passes only without the change is told and asked again), and GetPathName gives
    // it. None by default: the chosen path is written.
    void SetSavedPath(std::function<CString(const CString& chosen)> savedPath) {
        savedPath_ = std::move(savedPath);
    }

    // The type the user chose in the filter: 1 for the first, as before the dialog is shown.
    int GetFilterIndex() const { return filterIndex_; }
    // The labels of the filter's types, in order.
    const std::vector<std::u16string>& filterLabels() const { return filterLabels_; }

    BOOL isOpen() const { return open_; }
    DWORD flags() const { return flags_; }
    CWnd* parent() const { return parent_; }

private:
    // One answer of the dialog, or of the test's stand-in for the user; none when cancelled.
    std::optional<std::u16string> Ask();
    // The path written for the chosen path `chosen`.
    std::u16string SavedPathOf(const std::u16string& chosen) const;

    BOOL open_;
    DWORD flags_;
    CWnd* parent_;
    CString path_;
    CString title_;
    std::function<CString(const CString&)> savedPath_;
    std::vector<std::u16string> filterLabels_;
    int filterIndex_ = 1;
};
