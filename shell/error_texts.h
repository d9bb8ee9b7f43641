// The messages that tell the user which call of a family failed and why.
#pragma once

#include "platform/com/hresult.h"

// Each gives the text for a failed `code` (the table's last text for a code it does not name).
const char16_t* CreateInstanceErrorText(HRESULT code);
const char16_t* AddFilterErrorText(HRESULT code);
const char16_t* SetFiltergraphErrorText(HRESULT code);
const char16_t* VideoWindowErrorText(HRESULT code);
// The text for a failed COM initialisation of the user-interface thread.
const char16_t* ComInitializeErrorText(HRESULT code);
