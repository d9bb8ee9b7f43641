#include "recording/found_takes.h"
#include "shell/capture_app.h"

CCaptureApp theApp;

int main(int argc, char** argv) {
    AfxSetNoWindowSystemReport(ReportFoundTakes);
    return AfxWinMain(argc, argv);
}
