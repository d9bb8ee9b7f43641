// The ways the program is asked to end from outside its window: SIGTERM, SIGINT and SIGHUP (a
// logout, a closed terminal), and the window system destroying the main window. Each ends the
// program on the window thread as the close box does: once work under RunWithProgress is over, any
// message box or dialog open above the main window is cancelled, then the main window gets
// WM_CLOSE.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QSocketNotifier;

namespace platform::window {

class ShutdownRequests : public QObject, public QAbstractNativeEventFilter {
public:
    // Watches from now on (one at a time, on the thread that runs the windows); the signals'
    // earlier handling comes back when it goes.
    ShutdownRequests();
    ~ShutdownRequests() override;
    ShutdownRequests(const ShutdownRequests&) = delete;
    ShutdownRequests& operator=(const ShutdownRequests&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    static void OnSignal(int number);
    void OnSignalRead();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace platform::window
