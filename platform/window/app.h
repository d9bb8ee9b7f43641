// The application object and the program's entry into the window framework.
#pragma once

#include "platform/window/dialog.h"

class CWinApp : public CCmdTarget {
public:
    // Registers this object as the application (one at a time; the newest wins).
    CWinApp();
    ~CWinApp() override;

    // Starts the application; FALSE ends it without a message loop of the framework's own.
    virtual BOOL InitInstance();
    // Icon resource `id`, or null when there is none. The icon lives as long as the process.
    HICON LoadIcon(UINT id) const;
    // The framework's Help command: there is no help file, so it does nothing.
    void OnHelp();

    const MessageMap* GetMessageMap() const override;

    CWnd* m_pMainWnd = nullptr;
    // The application's name: the executable's file name without its extension.
    LPCTSTR m_pszAppName;
};

CWinApp* AfxGetApp();
LPCTSTR AfxGetAppName();
// Control containers are not needed on this platform; kept for the start-up sequence.
void AfxEnableControlContainer();

// What the program does in place of its application when it finds no window system to show its
// windows on (no X11 display and no Wayland one named); it then ends with status 1.
void AfxSetNoWindowSystemReport(void (*report)());

// The program's entry: starts the toolkit (preferring X11), runs the application object's
// InitInstance and returns the process's exit code. While it runs, SIGTERM, SIGINT and SIGHUP,
// and the window system destroying the main window, end the program as the main window's close
// box does (WM_CLOSE), once any dialog or message box above it is cancelled.
int AfxWinMain(int argc, char** argv);
