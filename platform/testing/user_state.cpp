/*
 * Plays the user for tests by answering message boxes, questions and save dialogs from queued
 * answers and recording each one. A steps queue is driven by a runner on a Qt single-shot timer
 * that fires inside whatever event loop is current, including modal ones opened by a step. The
 * runner pauses while a held box is up (boxesUp) or background work runs. When no steps are left,
 * a watchdog cancels a modal dialog that outlives watchdogMs. Answers come from questionAnswers,
 * saveAnswers and overwriteAnswer; holdMs and release keep a box open before its answer is
 * returned.
 */
#include "platform/testing/user_state.h"

#include <filesystem>

#include <QTimer>

#include "platform/window/background_work.h"
#include "platform/window/dialog.h"
#include "platform/window/qt/open_message_box.h"

namespace platform::testing {

namespace {

// How often the runner looks for the next step.
constexpr int TickMs = 5;

// A yes/no box gets IDYES; any other type, MB_YESNOCANCEL included, gets IDOK.
int DefaultAnswerFor(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
        return IDYES;
    default:
        return IDOK;
    }
}

// The text after the last '/' or '\': u"C:\\shots\\a.png" gives u"a.png"; a path with neither
// comes back whole.
std::u16string FileNameOf(const std::u16string& path) {
    size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace

ScriptedUser::State::State() {
    // Registers with SetUserStandIn first, so boxes and dialogs opened from the first tick on are
    // answered here.
    platform::window::SetUserStandIn(this);
    sinceProgress.start();
    ScheduleTick(TickMs);
}

ScriptedUser::State::~State() {
    // Clears the registration only while it is still this object, so a State made later stays
    // registered.
    if (platform::window::CurrentUserStandIn() == this)
        platform::window::SetUserStandIn(nullptr);
}

void ScriptedUser::State::ScheduleTick(int delayMs) {
    // A fresh single-shot timer for every tick: a timer does not fire again while its own tick is
    // still being handled, and a step may open a modal loop in which the next steps must run.
    unsigned generation = ++tickGeneration;
    // Bound to `context`, so pending ticks are dropped when the State is destroyed. A callback
    // whose generation is no longer current does nothing: after ticks 3 (5 ms) and 4 (1000 ms) are
    // scheduled, tick 3 finds generation 4 and returns.
    QTimer::singleShot(delayMs, &context, [this, generation] {
        if (generation == tickGeneration)
            Tick();
    });
}

void ScriptedUser::State::Tick() {
    // Scheduled before the step runs, so the next tick can fire inside a modal loop the step
    // opens.
    ScheduleTick(TickMs);
    if (boxesUp > 0 || platform::window::BackgroundWorkRunning())
        return;
    if (!steps.empty()) {
        Step step = std::move(steps.front());
        steps.pop_front();
        restMs = 0;
        bool done = step.run();
        // An unfinished step goes back to the front and is retried; with restMs 1000, the 5 ms
        // tick just scheduled is replaced by one 1000 ms away.
        if (!done) {
            steps.push_front(std::move(step));
            if (restMs > TickMs)
                ScheduleTick(restMs);
        }
        // Any step taken, done or not, counts as progress for the watchdog.
        sinceProgress.restart();
        return;
    }
    const auto& running = platform::window::RunningModalDialogs();
    if (running.empty() || sinceProgress.elapsed() < watchdogMs)
        return;
    // The last modal dialog in the list is the one ended; the timer restarts so a dialog under it
    // gets a full watchdogMs of its own.
    CDialog* stuck = running.back();
    Fail("watchdog: dialog " + std::to_string(stuck->GetTemplateId()) + " was still open "
        + std::to_string(watchdogMs) + " ms after the last step; ended with IDCANCEL");
    sinceProgress.restart();
    stuck->EndDialog(IDCANCEL);
}

int ScriptedUser::State::RecordMessageBox(HWND owner, const std::u16string& text,
    const std::u16string& caption, UINT type, int answer,
    const std::vector<std::u16string>& buttons) {
    const auto& running = platform::window::RunningModalDialogs();
    // The first running modal dialog's window, or null when none is running, is stored with the
    // record.
    HWND mainWindow = running.empty() ? nullptr : running.front()->m_hWnd;
    boxes.push_back({ owner, text, caption, type, mainWindow, buttons });
    const size_t record = boxes.size() - 1;
    QEventLoop* held = nullptr;
    // Whenever this callback gets a result, the result goes into the record and replaces the
    // answer, and any hold loop now running ends.
    platform::window::OpenMessageBox open(owner, [&](int result) {
        boxes[record].endedWith = result;
        answer = result;
        if (held != nullptr)
            held->quit();
    });
    if (holdMs > 0) {
        // While boxesUp is above zero, Tick runs no steps, so the script waits for the box to
        // close.
        ++boxesUp;
        QEventLoop loop;
        held = &loop;
        QTimer::singleShot(holdMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::DialogExec);
        held = nullptr;
        --boxesUp;
    }
    // The release hold runs only when the record's endedWith is still 0 after the holdMs loop.
    if (release && boxes[record].endedWith == 0)
        HoldUntilReleased(&held);
    return answer;
}

void ScriptedUser::State::HoldUntilReleased(QEventLoop** held) {
    QEventLoop loop;
    if (held != nullptr)
        *held = &loop;
    // Polls `release` every 20 ms instead of waiting for a signal; a callback holding `held` can
    // also end the loop early.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (release())
            loop.quit();
    });
    poll.start(20);
    ++boxesUp;
    loop.exec(QEventLoop::DialogExec);
    --boxesUp;
    if (held != nullptr)
        *held = nullptr;
}

int ScriptedUser::State::AnswerMessageBox(
    HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
    int answer = DefaultAnswerFor(type);
    // A plain MB_OK box never takes a queued answer, so questionAnswers are spent only on boxes
    // that ask something.
    if ((type & MB_TYPEMASK) != MB_OK && !questionAnswers.empty()) {
        answer = questionAnswers.front();
        questionAnswers.pop_front();
    }
    return RecordMessageBox(owner, text, caption, type, answer);
}

int ScriptedUser::State::AnswerQuestion(HWND owner, const std::u16string& text,
    const std::u16string& caption, const std::vector<std::u16string>& buttons) {
    int answer = IDYES;
    if (!questionAnswers.empty()) {
        answer = questionAnswers.front();
        questionAnswers.pop_front();
    }
    // Recorded as a yes/no/cancel box with its own button labels; the answer is IDYES when nothing
    // is queued.
    return RecordMessageBox(owner, text, caption, MB_YESNOCANCEL, answer, buttons);
}

std::optional<std::u16string> ScriptedUser::State::AnswerSaveDialog(HWND owner, bool open,
    DWORD flags, const std::u16string& title, const std::vector<std::u16string>& filters,
    int* filterIndex, const std::function<std::u16string(const std::u16string&)>& savedPath) {
    saves.push_back({ owner, open, flags, title, filters });
    if (release)
        HoldUntilReleased();
    // Each answer whose replace question is answered with anything but IDYES is passed over and
    // the next one is tried, as a user would pick another name.
    while (!saveAnswers.empty()) {
        const std::optional<std::pair<std::u16string, int>> chosen = saveAnswers.front();
        saveAnswers.pop_front();
        if (!chosen)
            return std::nullopt;
        const std::optional<std::u16string> answer = chosen->first;
        if (filterIndex != nullptr)
            *filterIndex = chosen->second;
        // Only an existing file is a name to replace; a folder's name is taken as it is. The
        // question is about the file the caller writes.
        const std::u16string saved = savedPath(*answer);
        std::error_code unreadable;
        std::filesystem::path written(saved);
        // A failed check leaves `exists` false, so a path that cannot be checked is taken without
        // a replace question.
        bool exists = std::filesystem::exists(written, unreadable)
            && !std::filesystem::is_directory(written, unreadable);
        if ((flags & OFN_OVERWRITEPROMPT) == 0 || !exists)
            return answer;
        std::u16string question
            = FileNameOf(saved) + u" already exists.\nDo you want to replace it?";
        if (RecordMessageBox(
                owner, question, u"Confirm Save As", MB_YESNO | MB_ICONEXCLAMATION, overwriteAnswer)
            == IDYES)
            return answer;
    }
    // Reached when the queue runs out, whether it started empty or every queued name was declined.
    Fail("a save dialog opened with no answer left; it was cancelled");
    return std::nullopt;
}

} // namespace platform::testing
