#include "platform/window/qt/shutdown_requests.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "platform/window/app.h"
#include "platform/window/background_work.h"
#include "platform/window/qt/seam_hooks.h"
#include "platform/window/qt/window_impl.h"

namespace platform::window {
namespace {

constexpr std::array<int, 3> kEndingSignals { SIGTERM, SIGINT, SIGHUP };
// The window system's event that a window was destroyed (an X11 DestroyNotify).
constexpr uint8_t kDestroyNotify = 17;
// Windows above the main one are cancelled one a turn; past this many turns the main window is
// closed whatever is still open.
constexpr int kMostAttempts = 50;
// How often an end waiting for background work looks again.
constexpr int kWorkPollMs = 50;

int signalPipe[2] = { -1, -1 };
// Whether an end of the program is under way, and its turns so far.
bool ending = false;
int attempts = 0;
std::array<struct sigaction, kEndingSignals.size()> previousActions {};

// The leading fields of an X11 DestroyNotify event as xcb delivers it.
struct DestroyNotifyEvent {
    uint8_t responseType;
    uint8_t pad;
    uint16_t sequence;
    uint32_t event;
    uint32_t window;
};

QWidget* MainWidget() {
    CWnd* main = AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr;
    return main != nullptr && main->impl() != nullptr ? main->impl()->widget() : nullptr;
}

// The window system's window of `widget` as it is now, or 0 when it has none. Qt replaces the
// window of a shown widget whose stays-on-top flag changed by a new one, and destroys the old one,
// while the widget's own winId() still names the old one.
uint32_t LiveWindowOf(const QWidget* widget) {
    const QWindow* window = widget->windowHandle();
    return window != nullptr && window->handle() != nullptr ? static_cast<uint32_t>(window->winId())
                                                            : 0;
}

// One turn of ending the program. Work under RunWithProgress (Stop's copy) is waited for: it
// needs the windows and the graph it works for. Then windows above the main one are cancelled one
// a turn, and the main window is closed.
void EndProgramStep() {
    CWnd* main = AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr;
    if (main == nullptr) {
        ending = false;
        return;
    }
    if (BackgroundWorkRunning()) {
        QTimer::singleShot(kWorkPollMs, QCoreApplication::instance(), &EndProgramStep);
        return;
    }
    const std::vector<CDialog*>& dialogs = RunningModalDialogs();
    QWidget* modal = QApplication::activeModalWidget();
    bool above = modal != nullptr && modal != MainWidget() && qobject_cast<QDialog*>(modal);
    if (++attempts < kMostAttempts && (above || (!dialogs.empty() && dialogs.back() != main))) {
        if (above)
            static_cast<QDialog*>(modal)->reject();
        else
            dialogs.back()->SendMessage(WM_CLOSE);
        QTimer::singleShot(0, QCoreApplication::instance(), &EndProgramStep);
        return;
    }
    ending = false;
    main->SendMessage(WM_CLOSE);
}

} // namespace

ShutdownRequests::ShutdownRequests() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { OnSignalRead(); });
        for (size_t i = 0; i < kEndingSignals.size(); ++i) {
            struct sigaction action { };
            action.sa_handler = OnSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(kEndingSignals[i], &action, &previousActions[i]);
        }
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ShutdownRequests::~ShutdownRequests() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (signalPipe[0] < 0)
        return;
    for (size_t i = 0; i < kEndingSignals.size(); ++i)
        sigaction(kEndingSignals[i], &previousActions[i], nullptr);
    delete notifier_;
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

// Runs in the signal's context: only a write to the pipe, which the window thread reads.
void ShutdownRequests::OnSignal(int number) {
    int saved = errno;
    auto byte = static_cast<char>(number);
    [[maybe_unused]] ssize_t written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

void ShutdownRequests::OnSignalRead() {
    char bytes[16];
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) { }
    EndProgramAfterBackgroundWork();
}

bool ShutdownRequests::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t" || message == nullptr)
        return false;
    const auto* event = static_cast<const DestroyNotifyEvent*>(message);
    QWidget* main = MainWidget();
    if ((event->responseType & 0x7F) != kDestroyNotify || main == nullptr
        || event->window != LiveWindowOf(main))
        return false;
    QTimer::singleShot(0, this, [] { EndProgramAfterBackgroundWork(); });
    return false;
}

void EndProgramAfterBackgroundWork() {
    attempts = 0;
    if (ending)
        return; // the turns under way go on
    ending = true;
    EndProgramStep();
}

} // namespace platform::window
