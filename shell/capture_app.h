// The application object: shows the main dialog modally and ends when it closes.
#pragma once

#include "platform/window/app.h"

class CCaptureApp : public CWinApp {
public:
    CCaptureApp() = default;
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
