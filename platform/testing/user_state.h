// The scripted user's state: its queue of steps, the runner that takes them one by one inside
// whichever loop is current, the recordings and the answers it gives in the user's place.
#pragma once

#include "platform/testing/seam_only.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>

#include "platform/testing/scripted_user.h"
#include "platform/window/qt/seam_hooks.h"

namespace platform::testing {

struct ScriptedUser::State : platform::window::UserStandIn {
    struct Step {
        std::string description;
        std::function<bool()> run; // false: not done yet, try again on the next tick
    };

    State();
    ~State() override;

    void Tick();
    // Runs Tick after `delayMs`, in place of any tick scheduled before.
    void ScheduleTick(int delayMs);
    void Fail(const std::string& what) { failures.push_back(what); }

    int AnswerMessageBox(
        HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) override;
    int AnswerQuestion(HWND owner, const std::u16string& text, const std::u16string& caption,
        const std::vector<std::u16string>& buttons) override;
    std::optional<std::u16string> AnswerSaveDialog(HWND owner, bool open, DWORD flags,
        const std::u16string& title, const std::vector<std::u16string>& filters, int* filterIndex,
        const std::function<std::u16string(const std::u16string&)>& savedPath) override;
    int RecordMessageBox(HWND owner, const std::u16string& text, const std::u16string& caption,
        UINT type, int answer, const std::vector<std::u16string>& buttons = {});
    // Runs a loop for a save dialog or message box that stays up until `release` says so; `held`,
    // where given, points at that loop while it runs.
    void HoldUntilReleased(QEventLoop** held = nullptr);

    std::deque<Step> steps;
    std::vector<MessageBoxRecord> boxes;
    std::vector<SaveDialogRecord> saves;
    std::vector<std::string> failures;
    // A path and the filter chosen with it (1 for the first); nothing for a cancel.
    std::deque<std::optional<std::pair<std::u16string, int>>> saveAnswers;
    std::deque<int> questionAnswers;
    int overwriteAnswer = IDYES;
    int holdMs = 0;
    std::function<bool()> release; // keeps save dialogs and message boxes up until it is true
    int boxesUp = 0;
    int watchdogMs = 60000;
    // Set by a step that is not done and has nothing to do for this long (a wait): the next tick
    // comes then, so that a long wait does not wake the program every few milliseconds.
    int restMs = 0;
    unsigned tickGeneration = 0;
    QElapsedTimer sinceProgress;
    QObject context; // owns the runner's pending ticks
};

} // namespace platform::testing
