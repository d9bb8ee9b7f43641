#include "platform/window/background_work.h"

#include <atomic>
#include <memory>
#include <thread>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/com/fault_point.h"
#include "platform/window/app.h"
#include "platform/window/qt/shown_text.h"
#include "platform/window/qt/window_impl.h"

namespace platform::window {
namespace {

// Work shorter than this ends without a window of its own.
constexpr int kRevealAfterMs = 500;
constexpr int kRefreshMs = 100;

int runningWaits = 0;

// What the work's thread and the waiting loop share. The thread's last word arrives as a queued
// call, which may come after the wait has given up; it then finds no loop.
struct WaitState {
    std::atomic<int> percent { 0 };
    bool finished = false;
    QPointer<QEventLoop> loop;
};

// The window shown while long work runs: a line of text and a bar. Neither Escape nor the close
// box ends it: the work cannot be left half done.
class ProgressWindow : public QDialog {
public:
    ProgressWindow(QWidget* owner, const std::u16string& text) : QDialog(owner) {
        setWindowTitle(ShownText(AfxGetAppName()));
        setWindowModality(Qt::ApplicationModal);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(ShownText(text), this));
        bar_ = new QProgressBar(this);
        bar_->setRange(0, 100);
        layout->addWidget(bar_);
    }
    void Show(int percent) { bar_->setValue(percent); }

protected:
    void reject() override { }
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

private:
    QProgressBar* bar_ = nullptr;
};

QWidget* MainWindowWidget() {
    CWnd* main = AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr;
    if (main == nullptr || main->impl() == nullptr || main->impl()->widget() == nullptr)
        return nullptr;
    return main->impl()->widget()->window();
}

// Whether the caller is the thread of a running widget application, which can show the window.
bool OnUserInterfaceThread() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr
        && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs the loop until the work has finished or the loop is told to end otherwise.
void WaitIn(QEventLoop& loop, const WaitState& state, QEventLoop::ProcessEventsFlags flags) {
    if (!state.finished)
        loop.exec(flags);
}

void ShowProgressUntilFinished(
    QEventLoop& loop, const std::shared_ptr<WaitState>& state, const std::u16string& text) {
    ProgressWindow window(MainWindowWidget(), text);
    window.Show(state->percent.load());
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, &window,
        [&window, &state] { window.Show(state->percent.load()); });
    refresh.start(kRefreshMs);
    window.show();
    WaitIn(loop, *state, QEventLoop::DialogExec);
}

} // namespace

void RunWithProgress(
    const std::u16string& text, const std::function<void(const ProgressReport&)>& work) {
    if (!OnUserInterfaceThread()) {
        work([](int) {});
        return;
    }
    auto state = std::make_shared<WaitState>();
    QEventLoop loop;
    state->loop = &loop;
    ++runningWaits;
    std::thread worker([state, &work] {
        work([state](int percent) {
            platform::RecordCall("ProgressReport");
            state->percent.store(percent);
        });
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state] {
                state->finished = true;
                if (state->loop)
                    state->loop->quit();
            },
            Qt::QueuedConnection);
    });
    // First without input and without a window: most work ends well within this time.
    QTimer reveal;
    reveal.setSingleShot(true);
    QObject::connect(&reveal, &QTimer::timeout, &loop, &QEventLoop::quit);
    reveal.start(kRevealAfterMs);
    WaitIn(loop, *state, QEventLoop::ExcludeUserInputEvents);
    reveal.stop();
    if (!state->finished)
        ShowProgressUntilFinished(loop, state, text);
    worker.join();
    --runningWaits;
}

bool BackgroundWorkRunning() {
    return runningWaits > 0;
}

} // namespace platform::window
