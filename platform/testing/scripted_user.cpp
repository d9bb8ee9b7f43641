/*
 * Builds the scripted user's steps as closures appended to State's queue. Each closure returns
 * true when it is done, or false to be asked again, and it records trouble through State::Fail.
 * Window and control steps find their target when they run, not when they are added. That target
 * is the innermost running modal dialog, else the main window; a control step can also take a
 * shown modeless dialog built on the wanted template. Controls are reached through the dialog's
 * toolkit side and driven by Qt calls or sent events. The answer, hold and watchdog setters only
 * store values in State.
 */
#include "platform/testing/scripted_user.h"

#include <algorithm>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "platform/testing/user_state.h"
#include "platform/window/app.h"
#include "platform/window/qt/dialog_window.h"
#include "platform/window/qt/seam_hooks.h"
#include "platform/window/qt/up_down.h"

namespace platform::testing {

using platform::window::DialogWindow;

namespace {

// Null when there is no window, when the window has no toolkit side, or when AsDialog gives null.
DialogWindow* DialogWindowOf(CWnd* window) {
    return window != nullptr && window->impl() != nullptr ? window->impl()->AsDialog() : nullptr;
}

// A step that acts on the active window's toolkit side.
std::function<bool()> OnActiveWindow(
    ScriptedUser::State* state, std::string what, std::function<void(CWnd&, DialogWindow&)> act) {
    // The active window is looked up each time the step runs, so a step queued before a dialog
    // opens acts on that dialog. When there is no window, a failure is recorded, yet the step
    // still returns true so the script moves on.
    return [state, what = std::move(what), act = std::move(act)] {
        CWnd* window = ScriptedUser::ActiveWindow();
        DialogWindow* dialog = DialogWindowOf(window);
        if (dialog == nullptr || dialog->widget() == nullptr)
            state->Fail(what + ": there is no active window");
        else
            act(*window, *dialog);
        return true;
    };
}

void SendKey(DialogWindow& dialog, int key) {
    QWidget* frame = dialog.widget();
    // The key goes to the focused widget, or to the frame when nothing has the focus. Press and
    // then release are sent with sendEvent, so both are handled before it returns.
    QWidget* target = frame->focusWidget() != nullptr ? frame->focusWidget() : frame;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// A key as the window system delivers it: a menu item's shortcut takes it before the focus widget.
void SendShortcutKey(DialogWindow& dialog, Qt::Key key) {
    QWidget* frame = dialog.widget();
    // Unlike SendKey's plain sendEvent, QTest::keyClick offers the key to shortcuts first. The
    // target is chosen the same way as in SendKey.
    QTest::keyClick(frame->focusWidget() != nullptr ? frame->focusWidget() : frame, key);
}

void DoubleClick(QListWidget* list, int row) {
    // The row becomes current and the only selection before any mouse event is sent.
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    QWidget* viewport = list->viewport();
    QPointF at = list->visualItemRect(list->item(row)).center();
    QPointF global = viewport->mapToGlobal(at);
    // Press, release, double-click, release. Only the releases carry no held button.
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
             QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease }) {
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

// Chooses `item` of `menu` as a click does; the step fails, and nothing is chosen, when there is
// no item or it is greyed.
void ChooseItem(
    ScriptedUser::State* state, const std::string& what, QAction* item, const std::string& menu) {
    // A missing item is checked first, then a greyed one. trigger runs only for an enabled item,
    // so a failed step changes nothing in the program.
    if (item == nullptr)
        state->Fail(what + ": no item of " + menu + " carries it");
    else if (!item->isEnabled())
        state->Fail(what + ": the item of " + menu + " is greyed");
    else
        item->trigger();
}

// A modeless dialog on `templateId` that is shown now, or null.
CDialog* ModelessDialogOn(UINT templateId) {
    // The first visible match in ModelessDialogs' order is used; hidden dialogs on the same
    // template are skipped.
    for (CDialog* dialog : platform::window::ModelessDialogs()) {
        if (dialog->GetTemplateId() == templateId && dialog->IsWindowVisible())
            return dialog;
    }
    return nullptr;
}

std::string Describe(const std::string& what, UINT templateId, int controlId) {
    // For example, Describe("click", 100, 5) gives "click on dialog 100 control 5".
    return what + " on dialog " + std::to_string(templateId) + " control "
        + std::to_string(controlId);
}

} // namespace

// state_ is owned raw and deleted in the destructor; with copying deleted, it is freed exactly
// once.
ScriptedUser::ScriptedUser() : state_(new State()) { }

ScriptedUser::~ScriptedUser() {
    delete state_;
}

CWnd* ScriptedUser::ActiveWindow() {
    // The last running modal dialog counts as the innermost. With none running, the main window is
    // used, or null when there is no application.
    const auto& running = platform::window::RunningModalDialogs();
    if (!running.empty())
        return running.back();
    return AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr;
}

ScriptedUser& ScriptedUser::Add(std::string description, std::function<bool()> step) {
    // Only appends the step; steps are kept in the order they were added.
    state_->steps.push_back({ std::move(description), std::move(step) });
    return *this;
}

ScriptedUser& ScriptedUser::Command(UINT id) {
    std::string what = "command " + std::to_string(id);
    // The closure reads state_ through this when it runs, so the ScriptedUser must outlive its
    // queued steps. `what` is copied in so the failure text stays valid.
    return Add(what, OnActiveWindow(state_, what, [this, id, what](CWnd&, DialogWindow& dialog) {
        QAction* item = dialog.menuBar() != nullptr ? dialog.menuBar()->Find(id) : nullptr;
        ChooseItem(state_, what, item, "the active window's menu bar");
    }));
}

ScriptedUser& ScriptedUser::SystemCommand(UINT id) {
    std::string what = "system command " + std::to_string(id);
    return Add(what, OnActiveWindow(state_, what, [this, id, what](CWnd&, DialogWindow& dialog) {
        // States are updated first, so the enabled flags are current before ChooseItem checks
        // isEnabled.
        dialog.systemMenu().UpdateStates();
        ChooseItem(state_, what, dialog.systemMenu().menu().Find(id), "the system menu");
    }));
}

ScriptedUser& ScriptedUser::PressEnter() {
    return Add("Enter", OnActiveWindow(state_, "Enter", [](CWnd&, DialogWindow& dialog) {
        SendKey(dialog, Qt::Key_Return);
    }));
}

ScriptedUser& ScriptedUser::PressEscape() {
    return Add("Escape", OnActiveWindow(state_, "Escape", [](CWnd&, DialogWindow& dialog) {
        SendKey(dialog, Qt::Key_Escape);
    }));
}

ScriptedUser& ScriptedUser::PressDown() {
    return Add("Down", OnActiveWindow(state_, "Down", [](CWnd&, DialogWindow& dialog) {
        SendKey(dialog, Qt::Key_Down);
    }));
}

ScriptedUser& ScriptedUser::PressF11() {
    return Add("F11", OnActiveWindow(state_, "F11", [](CWnd&, DialogWindow& dialog) {
        SendShortcutKey(dialog, Qt::Key_F11);
    }));
}

ScriptedUser& ScriptedUser::CloseBox() {
    return OnActiveWidget("close box", [](QWidget& widget) { widget.close(); });
}

ScriptedUser& ScriptedUser::Minimise() {
    return OnActiveWidget("minimise", [](QWidget& widget) { widget.showMinimized(); });
}

ScriptedUser& ScriptedUser::Maximise() {
    return OnActiveWidget("maximise", [](QWidget& widget) { widget.showMaximized(); });
}

ScriptedUser& ScriptedUser::Restore() {
    return OnActiveWidget("restore", [](QWidget& widget) { widget.showNormal(); });
}

ScriptedUser& ScriptedUser::Resize(int width, int height) {
    return OnActiveWidget(
        "resize", [width, height](QWidget& widget) { widget.resize(width, height); });
}

ScriptedUser& ScriptedUser::OnActiveWidget(
    const std::string& what, std::function<void(QWidget&)> act) {
    // The widget is not null here, because OnActiveWindow fails the step before calling act when
    // it is null.
    return Add(what, OnActiveWindow(state_, what, [act](CWnd&, DialogWindow& dialog) {
        act(*dialog.widget());
    }));
}

// Runs `act` on control `controlId` of the active dialog when that is built on `templateId`;
// otherwise the step fails and the dialog ends with IDCANCEL.
template <class Widget>
static std::function<bool()> OnControl(ScriptedUser::State* state, std::string what,
    UINT templateId, int controlId, std::function<void(Widget*)> act) {
    return [state, what = std::move(what), templateId, controlId, act = std::move(act)] {
        // dynamic_cast gives null for the main window or any other window that is not a dialog,
        // and such a case falls through to the modeless search.
        auto* dialog = dynamic_cast<CDialog*>(ScriptedUser::ActiveWindow());
        if (dialog == nullptr || dialog->GetTemplateId() != templateId) {
            // A modeless dialog is taken only when the active one is missing or is built on
            // another template. A matching active dialog always wins.
            if (CDialog* modeless = ModelessDialogOn(templateId)) {
                dialog = modeless;
            }
        }
        if (dialog == nullptr || dialog->GetTemplateId() != templateId) {
            state->Fail(what + ": the active dialog is "
                + (dialog ? std::to_string(dialog->GetTemplateId()) : "none"));
            // The wrong dialog is ended with IDCANCEL, so its loop returns instead of running
            // later steps that were meant for another dialog.
            if (dialog != nullptr)
                dialog->EndDialog(IDCANCEL);
            return true;
        }
        DialogWindow* window = DialogWindowOf(dialog);
        platform::window::Control* control
            = window != nullptr ? window->FindControl(controlId) : nullptr;
        // qobject_cast gives null when the control's widget is of another class, and that counts
        // as no such control.
        auto* widget
            = control != nullptr ? qobject_cast<Widget*>(control->impl()->widget()) : nullptr;
        if (widget == nullptr)
            state->Fail(what + ": no such control of that kind");
        else
            act(widget);
        return true;
    };
}

ScriptedUser& ScriptedUser::SetText(UINT templateId, int controlId, const std::u16string& text) {
    std::string what = Describe("set text", templateId, controlId);
    return Add(
        what, OnControl<QLineEdit>(state_, what, templateId, controlId, [text](QLineEdit* edit) {
            // The focus moves to the edit first, as a user's click would move it. setText then
            // replaces the whole text.
            edit->setFocus(Qt::OtherFocusReason);
            edit->setText(platform::window::ToQString(text));
        }));
}

ScriptedUser& ScriptedUser::Click(UINT templateId, int controlId) {
    std::string what = Describe("click", templateId, controlId);
    return Add(what,
        OnControl<QAbstractButton>(
            state_, what, templateId, controlId, [](QAbstractButton* button) { button->click(); }));
}

ScriptedUser& ScriptedUser::MoveSlider(UINT templateId, int controlId, int position) {
    std::string what
        = Describe("move slider to " + std::to_string(position), templateId, controlId);
    return Add(what,
        OnControl<QSlider>(
            state_, what, templateId, controlId, [this, what, position](QSlider* slider) {
                // setValue would move even a greyed slider, so this check makes the step fail as a
                // user who cannot drag it would.
                if (!slider->isEnabled())
                    state_->Fail(what + ": the slider is greyed");
                else
                    slider->setValue(position);
            }));
}

ScriptedUser& ScriptedUser::SelectComboItem(UINT templateId, int controlId, int index) {
    std::string what = Describe("choose item " + std::to_string(index), templateId, controlId);
    return Add(what,
        OnControl<QComboBox>(
            state_, what, templateId, controlId, [this, what, index](QComboBox* combo) {
                if (!combo->isEnabled()) {
                    state_->Fail(what + ": the list is greyed");
                } else if (index < 0 || index >= combo->count()) {
                    state_->Fail(
                        what + ": the list has " + std::to_string(combo->count()) + " items");
                } else {
                    combo->setCurrentIndex(index);
                    // setCurrentIndex does not emit activated, which only a user's choice raises,
                    // so the signal is emitted here by hand. It fires even when the index was
                    // already current.
                    emit combo->activated(index);
                }
            }));
}

// The step that does `act` to item `index` of the list box `controlId`, or fails when the list
// has no such item.
static std::function<bool()> OnListItem(ScriptedUser::State* state, const std::string& what,
    UINT templateId, int controlId, int index, std::function<void(QListWidget*)> act) {
    return OnControl<QListWidget>(
        state, what, templateId, controlId, [state, what, index, act](QListWidget* list) {
            // The row is checked in one place, so SelectListItem and DoubleClickListItem act only
            // on a row that exists.
            if (index < 0 || index >= list->count())
                state->Fail(what + ": the list has " + std::to_string(list->count()) + " items");
            else
                act(list);
        });
}

ScriptedUser& ScriptedUser::SelectListItem(UINT templateId, int controlId, int index) {
    std::string what = Describe("select item " + std::to_string(index), templateId, controlId);
    return Add(
        what, OnListItem(state_, what, templateId, controlId, index, [index](QListWidget* list) {
            list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        }));
}

ScriptedUser& ScriptedUser::DoubleClickListItem(UINT templateId, int controlId, int index) {
    std::string what
        = Describe("double-click item " + std::to_string(index), templateId, controlId);
    return Add(what,
        OnListItem(state_, what, templateId, controlId, index,
            [index](QListWidget* list) { DoubleClick(list, index); }));
}

// The step that clicks the up (or else the down) arrow of the up-down control `controlId`.
static std::function<bool()> ClickArrow(
    ScriptedUser::State* state, const std::string& what, UINT templateId, int controlId, bool up) {
    return OnControl<QWidget>(
        state, what, templateId, controlId, [state, what, up](QWidget* widget) {
            // OnControl<QWidget> accepts any control, so the up-down kind is checked here with
            // dynamic_cast.
            auto* upDown = dynamic_cast<platform::window::UpDownWidget*>(widget);
            if (!upDown)
                state->Fail(what + ": not an up-down control");
            else if (up)
                upDown->upButton()->click();
            else
                upDown->downButton()->click();
        });
}

ScriptedUser& ScriptedUser::SpinUp(UINT templateId, int controlId) {
    std::string what = Describe("up arrow", templateId, controlId);
    return Add(what, ClickArrow(state_, what, templateId, controlId, true));
}

ScriptedUser& ScriptedUser::SpinDown(UINT templateId, int controlId) {
    std::string what = Describe("down arrow", templateId, controlId);
    return Add(what, ClickArrow(state_, what, templateId, controlId, false));
}

ScriptedUser& ScriptedUser::Wait(int ms) {
    // The clock is shared by the step's copies and starts on the step's first run, so the wait
    // counts from when the step is reached, not from when it was added.
    auto clock = std::make_shared<QElapsedTimer>();
    return Add("wait " + std::to_string(ms) + " ms", [this, clock, ms] {
        if (!clock->isValid())
            clock->start();
        // With 500 ms asked and 320 elapsed, 180 is stored in restMs and the step returns false.
        // Once 500 ms have passed, restMs is 0 and the step is done.
        qint64 left = ms - clock->elapsed();
        state_->restMs = static_cast<int>(std::max<qint64>(left, 0));
        return left <= 0;
    });
}

ScriptedUser& ScriptedUser::WaitUntil(std::function<bool()> condition, int timeoutMs) {
    auto clock = std::make_shared<QElapsedTimer>();
    std::string what = "wait until a condition holds (" + std::to_string(timeoutMs) + " ms)";
    return Add(what, [this, clock, condition = std::move(condition), timeoutMs, what] {
        if (!clock->isValid())
            clock->start();
        // The condition is asked before the clock is checked, so it can still pass on the run that
        // falls after the deadline. With timeoutMs 0, the first run that finds the condition false
        // fails the step.
        if (condition())
            return true;
        if (clock->elapsed() < timeoutMs)
            return false;
        // A timeout records a failure but returns true, so the script goes on to the next step.
        state_->Fail(what + ": timed out");
        return true;
    });
}

ScriptedUser& ScriptedUser::Do(std::function<void()> action) {
    return Add("action", [action = std::move(action)] {
        action();
        return true;
    });
}

ScriptedUser& ScriptedUser::AnswerSaveDialog(const std::u16string& path, int filterIndex) {
    // Queued in call order: a path and filter pair for an answer, or nullopt from CancelSaveDialog
    // for a cancel.
    state_->saveAnswers.emplace_back(std::make_pair(path, filterIndex));
    return *this;
}

ScriptedUser& ScriptedUser::CancelSaveDialog() {
    state_->saveAnswers.emplace_back(std::nullopt);
    return *this;
}

ScriptedUser& ScriptedUser::AnswerOverwriteWith(int answer) {
    // Only one value is kept, so a later call replaces an earlier one.
    state_->overwriteAnswer = answer;
    return *this;
}

ScriptedUser& ScriptedUser::AnswerQuestion(int answer) {
    // Queued in call order, one answer for each question to come.
    state_->questionAnswers.push_back(answer);
    return *this;
}

ScriptedUser& ScriptedUser::HoldMessageBoxes(int ms) {
    // Only one hold time is kept; a later call replaces it.
    state_->holdMs = ms;
    return *this;
}

ScriptedUser& ScriptedUser::HoldUntil(std::function<bool()> release) {
    // Only one release condition is kept; a later call replaces it.
    state_->release = std::move(release);
    return *this;
}

ScriptedUser& ScriptedUser::SetWatchdog(int ms) {
    // Only one watchdog time is kept; a later call replaces it.
    state_->watchdogMs = ms;
    return *this;
}

const std::vector<MessageBoxRecord>& ScriptedUser::messageBoxes() const {
    return state_->boxes;
}
const std::vector<SaveDialogRecord>& ScriptedUser::saveDialogs() const {
    return state_->saves;
}
const std::vector<std::string>& ScriptedUser::failures() const {
    return state_->failures;
}
bool ScriptedUser::finished() const {
    // Also true before any step is added, since only the queue's emptiness is checked.
    return state_->steps.empty();
}

} // namespace platform::testing
