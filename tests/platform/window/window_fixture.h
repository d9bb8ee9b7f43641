// The fixture of the window framework's dialog tests: the headless toolkit, no faults, fresh
// counts, and a dialog that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTimer>

#include "platform/testing/faults.h"
#include "platform/testing/headless.h"
#include "platform/testing/scripted_user.h"
#include "platform/window/app.h"
#include "tests/platform/window/test_resources.h"

namespace camlark::test {

using platform::testing::ScriptedUser;

class ProbeDialog : public CDialog {
public:
    explicit ProbeDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) { }

    std::function<void(ProbeDialog&)> onInit;
    std::function<void(ProbeDialog&, UINT)> onCommand; // commands 40, 100, 101, 102
    std::vector<std::string> log;
    std::vector<int> deltas;
    std::vector<UINT_PTR> ticks;
    std::vector<std::string> sizes; // "type width x height"
    bool exchangeFields = false;
    int first = 0;
    int second = 0;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* exchange) override;

    void OnTimer(UINT_PTR id) { ticks.push_back(id); }
    void OnSize(UINT type, int cx, int cy);
    void OnDelta(NMHDR* header, LRESULT* result);
    void OnOther() { Command(OtherButton); }
    void OnExit() { Command(ExitCommand); }
    void OnOne() { Command(OneCommand); }
    void OnTwo() { Command(TwoCommand); }
    void OnSysCommand(UINT id, LPARAM param);

private:
    void Command(UINT id);
    DECLARE_MESSAGE_MAP()
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::StartHeadlessApplication();
        platform::testing::ClearFaults();
        platform::testing::ResetTimesDefaultProcessed();
    }
    void TearDown() override { platform::testing::ClearFaults(); }
};

// Runs `dialog` with the steps queued on `user`; checks that every step ran without failure.
INT_PTR RunModal(CDialog& dialog, const ScriptedUser& user);

// Plays the user of a real toolkit dialog: calls `answer` with the modal dialog of type T once that
// dialog's own event loop runs, waiting for the user. Until then the dialog is still being shown:
// an answer that ended it there would hide it before its loop starts, and the loop would then wait
// for ever. Only an event loop waits for events, so the dispatcher's about-to-block while the
// dialog is up tells that the loop is running.
template <class T> void AnswerWhenWaiting(std::function<void(T*)> answer) {
    auto* poll = new QTimer();
    auto loopRuns = std::make_shared<bool>(false);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
        poll, [loopRuns] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (dialog != nullptr && dialog->isVisible())
                *loopRuns = true;
        });
    QObject::connect(poll, &QTimer::timeout, poll, [poll, loopRuns, answer] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !*loopRuns)
            return;
        poll->stop();
        poll->deleteLater();
        answer(dialog);
    });
    poll->start(10);
}

} // namespace camlark::test
