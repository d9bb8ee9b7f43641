#include "platform/testing/headless.h"

#include <cstdlib>

#include "platform/media/gst/gst_runtime.h"
#include "platform/window/qt/seam_hooks.h"
#include "platform/window/qt/user_language.h"
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace platform::testing {

void StartHeadlessApplication() {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "Camlark";
        static char* argv[] = { name, nullptr };
        // Kept for the whole process: windows and icons made by tests may outlive any scope.
        new QApplication(argc, argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    platform::window::SetApplicationName(u"Camlark");
    // As the program does at its start: the texts in the language the environment asks for.
    platform::window::UseUserLanguage();
    platform::media::gst::EnsureGstreamer();
}

void ProcessEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace platform::testing
