// The rule by which a name the user chose gets its file type: the last four characters, lower-cased
// (A to Z only), must be the extension, else it is appended.
#pragma once

#include "platform/com/cstring.h"
#include "platform/window/file_dialog.h"

// `extension` is four characters with its dot, in lower case.
CString WithExtension(const CString& name, const TCHAR* extension);

// Makes `dialog` save a file of the type `extension`: the path it gives, and the one its replace
// question and its limits are about, is the chosen path WithExtension.
void SaveAsType(CFileDialog& dialog, const TCHAR* extension);
