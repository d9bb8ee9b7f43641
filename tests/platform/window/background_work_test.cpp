// Work off the user-interface thread: the thread goes on with its timers meanwhile, and work that
// lasts shows a progress window that goes when it ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "platform/testing/headless.h"
#include "platform/window/background_work.h"

namespace {

using namespace std::chrono_literals;

// Waits on the work's thread until `condition` holds; false when it never does. The limit only
// keeps a broken wait from hanging the test: a sound one passes long before it.
bool WaitOnWorkThread(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What the user-interface thread saw of progress windows, looked at on each of its timer ticks.
struct Seen {
    std::atomic<int> ticks { 0 };
    std::atomic<bool> window { false };
    std::atomic<int> percent { -1 };
    std::atomic<bool> modal { false };
    std::atomic<bool> text { false };
};

QDialog* VisibleProgressWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible() && dialog->findChild<QProgressBar*>())
            return dialog;
    }
    return nullptr;
}

class BackgroundWorkTest : public testing::Test {
protected:
    void SetUp() override {
        platform::testing::StartHeadlessApplication();
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(10);
    }

    void Look() {
        ++seen_.ticks;
        QDialog* window = VisibleProgressWindow();
        if (window == nullptr)
            return;
        seen_.window = true;
        seen_.percent = window->findChild<QProgressBar*>()->value();
        seen_.modal = window->windowModality() == Qt::ApplicationModal;
        QLabel* label = window->findChild<QLabel*>();
        seen_.text = label != nullptr && label->text() == "Copying the frames...";
    }

    QTimer timer_;
    Seen seen_;
};

TEST_F(BackgroundWorkTest, TheWorkRunsOnAnotherThreadWhileTimersTick) {
    std::thread::id workThread;
    bool ticked = false;
    platform::window::RunWithProgress(u"Copying the frames...", [&](const auto&) {
        workThread = std::this_thread::get_id();
        ticked = WaitOnWorkThread([&] { return seen_.ticks >= 5; });
    });
    EXPECT_TRUE(ticked) << "the user-interface thread did not go on while the work ran";
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_FALSE(platform::window::BackgroundWorkRunning());
    EXPECT_FALSE(seen_.window) << "work this short needs no window";
}

TEST_F(BackgroundWorkTest, LastingWorkShowsItsProgressInAModalWindowThatGoesWithIt) {
    bool shown = false;
    platform::window::RunWithProgress(
        u"Copying the frames...", [&](const platform::window::ProgressReport& report) {
            EXPECT_TRUE(platform::window::BackgroundWorkRunning());
            report(42);
            shown = WaitOnWorkThread([&] { return seen_.percent == 42; });
        });
    EXPECT_TRUE(shown) << "no progress window showed the work's 42%";
    EXPECT_TRUE(seen_.modal);
    EXPECT_TRUE(seen_.text);
    EXPECT_EQ(VisibleProgressWindow(), nullptr);
}

} // namespace
