/*
 * Measures how long the visible main window goes without painting while something runs on the
 * user-interface thread. A private Watcher filters the window's events, timestamping each paint
 * and keeping the longest gap between them. A timer asks the window to repaint every few
 * milliseconds, so gaps stay short unless the thread is kept busy. The counters can be read while
 * watching, and the filter is removed when the object is destroyed.
 */
#include "bench/copy/paint_pauses.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "bench/support/process_usage.h"

namespace bench {
namespace {

// A window that keeps up repaints about every 5 ms, so a much longer gap means the user-interface
// thread could not get to the queued update.
constexpr int kAskEveryMs = 5;

// Picks the first top-level widget that is visible, a window and not modal; with none, Watcher has
// nothing to filter or update and records no paints.
QWidget* VisibleMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isWindow() && !widget->isModal())
            return widget;
    return nullptr;
}

} // namespace

struct PaintPauses::Watcher : QObject {
    QWidget* window = VisibleMainWindow();
    QTimer ask;
    // Starting the clock at construction makes the first gap run from construction to the first
    // paint.
    double last = BootClockSeconds();
    double longest = 0;
    long paints = 0;

    Watcher() {
        if (window)
            window->installEventFilter(this);
        QObject::connect(&ask, &QTimer::timeout, [this] {
            if (window)
                window->update();
        });
        ask.start(kAskEveryMs);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const double now = BootClockSeconds();
            longest = std::max(longest, now - last);
            last = now;
            ++paints;
        }
        // Returning false lets the paint event still reach the window, so watching does not stop
        // it drawing.
        return false;
    }
};

PaintPauses::PaintPauses() : watcher_(std::make_unique<Watcher>()) { }

// The filter is removed while the Watcher is still alive, before unique_ptr destroys it.
PaintPauses::~PaintPauses() {
    if (watcher_->window)
        watcher_->window->removeEventFilter(watcher_.get());
}

void PaintPauses::Restart() {
    watcher_->last = BootClockSeconds();
    watcher_->longest = 0;
    watcher_->paints = 0;
}

double PaintPauses::longestPauseMs() const {
    // The time since the last paint is included so that a stall still in progress counts: 50 ms
    // longest so far and 200 ms since the last paint give 200.
    return 1000 * std::max(watcher_->longest, BootClockSeconds() - watcher_->last);
}

long PaintPauses::paints() const {
    return watcher_->paints;
}

} // namespace bench
