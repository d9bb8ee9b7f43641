/*
 * Starts the program: command-line options that end it return their status at once; otherwise it
 * sets the no-window-system report and the desktop identity, then runs the application.
 */
#include "platform/window/app.h"
#include "platform/window/desktop_identity.h"
#include "recording/found_takes.h"
#include "resources/version.h"
#include "shell/capture_app.h"
#include "shell/command_line_text.h"

CCaptureApp theApp;

int main(int argc, char** argv) {
    if (const std::optional<int> ended
        = platform::window::ReadCommandLine(argc, argv, CamlarkCommandLineText()))
        return *ended;
    AfxSetNoWindowSystemReport(ReportFoundTakes);
    platform::window::SetDesktopIdentity(CAMLARK_PRODUCT_NAME, CAMLARK_ID);
    return AfxWinMain(argc, argv);
}
