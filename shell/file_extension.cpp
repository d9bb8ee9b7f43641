/*
 * Gives chosen names their type: with ".bmp", "Shot.BMP" stays as it is and "shot" becomes
 * "shot.bmp".
 */
#include "shell/file_extension.h"

CString WithExtension(const CString& name, const TCHAR* extension) {
    CString ending = name.Right(4);
    ending.MakeLower();
    if (ending.Compare(extension) == 0)
        return name;
    return name + extension;
}

void SaveAsType(CFileDialog& dialog, const TCHAR* extension) {
    dialog.SetSavedPath(
        [extension](const CString& chosen) { return WithExtension(chosen, extension); });
}
