// The About box.
#pragma once

#include "platform/window/dialog.h"

class CAboutDialog : public CDialog {
public:
    CAboutDialog();
};
