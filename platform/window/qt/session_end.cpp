#include "platform/window/qt/session_end.h"

#include <cstdlib>
#include <mutex>

#include "platform/window/app.h"
#include "platform/window/qt/seam_hooks.h"

namespace platform::window {
namespace {

void EndSession() {
    CWinApp* app = AfxGetApp();
    CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
    const std::vector<CDialog*>& dialogs = RunningModalDialogs();
    // After the loop the application has done its own ending; before it there is nothing to end.
    if (main == nullptr || dialogs.empty() || dialogs.front() != main)
        return;
    main->SendMessage(WM_ENDSESSION, TRUE, 0);
}

} // namespace

void TellSessionEndAtExit() {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(EndSession); });
}

} // namespace platform::window
