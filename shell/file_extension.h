// The rule by which a name the user chose gets its file type: the last four characters, lower-cased
// (A to Z only), must be the extension, else it is appended.
#pragma once

#include "platform/com/cstring.h"

// `extension` is four characters with its dot, in lower case.
CString WithExtension(const CString& name, const TCHAR* extension);
