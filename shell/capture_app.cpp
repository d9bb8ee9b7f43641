#include "shell/capture_app.h"

#include "shell/capture_dialog.h"

BEGIN_MESSAGE_MAP(CCaptureApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

BOOL CCaptureApp::InitInstance() {
    InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer();

    CCaptureDialog dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The dialog has ended: leave instead of entering a message loop of the framework's own.
    return FALSE;
}
