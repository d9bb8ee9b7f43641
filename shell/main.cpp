#include "platform/window/app.h"
#include "recording/found_takes.h"
#include "shell/capture_app.h"
#include "shell/command_line_text.h"

CCaptureApp theApp;

int main(int argc, char** argv) {
    if (const std::optional<int> ended
        = platform::window::ReadCommandLine(argc, argv, CamlarkCommandLineText()))
        return *ended;
    AfxSetNoWindowSystemReport(ReportFoundTakes);
    return AfxWinMain(argc, argv);
}
