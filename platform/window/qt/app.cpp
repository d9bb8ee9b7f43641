#include "platform/window/app.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

#include <QApplication>

#include "platform/window/qt/display_failure.h"
#include "platform/window/qt/icons.h"
#include "platform/window/qt/seam_hooks.h"
#include "platform/window/qt/shutdown_requests.h"
#include "platform/window/qt/toolkit_files.h"
#include "platform/window/qt/user_language.h"

namespace {

CWinApp* currentApp = nullptr;

// The executable's file name without its extension.
std::u16string ExecutableName() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return u"";
    std::string name(path, static_cast<size_t>(length));
    name = name.substr(name.find_last_of('/') + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return CString::FromUtf8(name).str();
}

const std::u16string& AppName() {
    if (platform::window::ApplicationName().empty())
        platform::window::SetApplicationName(ExecutableName());
    return platform::window::ApplicationName();
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != 0;
}

void (*noWindowSystemReport)() = nullptr;

// The toolkit's option `name` ("-display") as the command line gives it, in either of its forms
// ("-display :1", "--display=:1"): its value, or nothing when it is not given.
std::optional<std::string> ToolkitOption(int argc, char** argv, const std::string& name) {
    std::optional<std::string> value;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option.rfind("--", 0) == 0)
            option.erase(0, 1);
        const size_t equals = option.find('=');
        if (option.substr(0, equals) != name)
            continue;
        if (equals != std::string::npos)
            value = option.substr(equals + 1);
        else
            value = i + 1 < argc ? argv[i + 1] : "";
    }
    return value;
}

// Whether the command line names the toolkit's platform or display.
bool NamesWindowSystem(int argc, char** argv) {
    return ToolkitOption(argc, argv, "-platform") || ToolkitOption(argc, argv, "-display");
}

// The X display the toolkit is asked for: -display, else $DISPLAY; empty when none is named.
std::string AskedDisplay(int argc, char** argv) {
    if (std::optional<std::string> named = ToolkitOption(argc, argv, "-display"))
        return *named;
    const char* display = std::getenv("DISPLAY");
    return display != nullptr ? display : "";
}

// Whether the toolkit is sure to find no window system: it would go to X11 (it is asked to, or
// nothing is asked), and no X11 or Wayland display is named.
bool NoWindowSystem(int argc, char** argv) {
    const char* asked = std::getenv("QT_QPA_PLATFORM");
    const bool x11 = asked == nullptr || asked[0] == 0 || std::string(asked) == "xcb";
    return x11 && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !NamesWindowSystem(argc, argv);
}

} // namespace

CWinApp::CWinApp() : m_pszAppName(nullptr) {
    currentApp = this;
    m_pszAppName = AppName().c_str();
}

CWinApp::~CWinApp() {
    if (currentApp == this)
        currentApp = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

HICON CWinApp::LoadIcon(UINT id) const {
    return platform::window::LoadIconResource(id);
}

void CWinApp::OnHelp() { }

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CWinApp* AfxGetApp() {
    return currentApp;
}

LPCTSTR AfxGetAppName() {
    return AppName().c_str();
}

void AfxEnableControlContainer() { }

void AfxSetNoWindowSystemReport(void (*report)()) {
    noWindowSystemReport = report;
}

int AfxWinMain(int argc, char** argv) {
    // Only X11 lets a program place its window and keep it on top; on a Wayland desktop that
    // also offers X11 the program goes through XWayland.
    if (!IsSet("QT_QPA_PLATFORM") && IsSet("WAYLAND_DISPLAY") && IsSet("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    platform::window::KeepToolkitFilesInTheirPlace();
    // The toolkit would end the process at once; the program says what it must first.
    if (NoWindowSystem(argc, argv)) {
        if (noWindowSystemReport != nullptr)
            noWindowSystemReport();
        std::fprintf(
            stderr, "camlark: no window system to show the window on (DISPLAY is not set)\n");
        return 1;
    }
    std::optional<platform::window::DisplayFailureWatch> displayWatch;
    displayWatch.emplace(AskedDisplay(argc, argv), noWindowSystemReport);
    QApplication application(argc, argv);
    displayWatch.reset();
    QApplication::setQuitOnLastWindowClosed(false);
    platform::window::UseUserLanguage();
    // A signal or a main window destroyed from outside ends the program as its close box does.
    platform::window::ShutdownRequests shutdownRequests;
    if (CWinApp* app = AfxGetApp())
        app->InitInstance();
    return 0;
}
