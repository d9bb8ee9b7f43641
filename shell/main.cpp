#include "shell/capture_app.h"

CCaptureApp theApp;

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
