// A scripted user for tests: runs steps one after another inside whichever modal loop is current,
// answers save dialogs from a queue and records every message box before answering it.
//
// Steps run when the current loop is idle; a step that opens a modal dialog lets the next step run
// inside that dialog's loop. While a ScriptedUser lives, no real save dialog or message box opens.
#pragma once

#include "platform/testing/seam_only.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/window/resources.h"
#include "platform/window/wnd.h"

class QWidget;

namespace platform::testing {

struct MessageBoxRecord {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type; // MB_* bits: buttons (type & MB_TYPEMASK) and icon (type & MB_ICONMASK)
    HWND mainWindow; // the outermost modal dialog's window when the box opened; null when none
    // The buttons' texts of a question (AskQuestion, type MB_YESNOCANCEL); empty otherwise.
    std::vector<std::u16string> buttons = {};
    // The result the program ended a held box with (EndMessageBox) before it was answered; 0 when
    // the scripted user answered it.
    int endedWith = 0;
};

struct SaveDialogRecord {
    HWND owner;
    bool open;
    DWORD flags;
    std::u16string title = {}; // empty for the platform's own
    std::vector<std::u16string> filters = {}; // the labels of the types offered, in order
};

class ScriptedUser {
public:
    ScriptedUser();
    ~ScriptedUser();
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // Steps on the active window (the innermost modal dialog, else the main window).
    // A menu command, chosen from the active window's menu bar through the item that carries it.
    // The step fails when no item carries the command or the item is greyed; nothing is sent then.
    ScriptedUser& Command(UINT id);
    ScriptedUser& SystemCommand(UINT id); // a system-menu choice
    ScriptedUser& PressEnter();
    ScriptedUser& PressEscape();
    ScriptedUser& PressDown(); // the down arrow, to the control with the focus
    ScriptedUser& PressF11(); // offered to the menus' shortcuts first, as a real key press is
    ScriptedUser& CloseBox(); // the title bar's close button
    ScriptedUser& Minimise();
    ScriptedUser& Maximise();
    ScriptedUser& Restore();
    ScriptedUser& Resize(int width, int height); // the window without its frame

    // Steps on the active dialog, which must be built on template `templateId`, or else on a shown
    // modeless dialog built on it (else the step fails the test and ends the active dialog with
    // IDCANCEL).
    ScriptedUser& SetText(UINT templateId, int controlId, const std::u16string& text);
    // A click on a push button or check box; nothing happens when it is greyed.
    ScriptedUser& Click(UINT templateId, int controlId);
    // The slider is moved to `position`, as a drag does; fails when the slider is greyed.
    ScriptedUser& MoveSlider(UINT templateId, int controlId, int position);
    // Item `index` of a drop-down list is chosen; fails when the list is greyed.
    ScriptedUser& SelectComboItem(UINT templateId, int controlId, int index);
    ScriptedUser& SelectListItem(UINT templateId, int controlId, int index);
    ScriptedUser& DoubleClickListItem(UINT templateId, int controlId, int index);
    ScriptedUser& SpinUp(UINT templateId, int controlId);
    ScriptedUser& SpinDown(UINT templateId, int controlId);

    // Timing and checks.
    ScriptedUser& Wait(int ms);
    ScriptedUser& WaitUntil(std::function<bool()> condition, int timeoutMs);
    ScriptedUser& Do(std::function<void()> action);

    // Answers for the save dialogs to come, used in order. With none left a save dialog is
    // cancelled and the shortage recorded in failures().
    // `filterIndex` is the type chosen in the dialog's filter, 1 for the first.
    ScriptedUser& AnswerSaveDialog(const std::u16string& path, int filterIndex = 1);
    ScriptedUser& CancelSaveDialog();
    // The answer to the save dialog's overwrite question (IDYES by default).
    ScriptedUser& AnswerOverwriteWith(int answer);
    // Answers for the questions to come, used in order: message boxes that ask one (any but a lone
    // OK button) and AskQuestion's. Each answer is IDYES, IDNO or IDCANCEL (Save, Discard and
    // Cancel answer IDYES, IDNO and IDCANCEL). With none left a question gets its default button:
    // Yes, or Save.
    ScriptedUser& AnswerQuestion(int answer);
    // How long a message box stays up (its loop running) before it is answered; 0 by default.
    // No step runs while a message box is up. A box the program ends meanwhile (EndMessageBox)
    // goes at once with the program's result.
    ScriptedUser& HoldMessageBoxes(int ms);
    // Save dialogs and message boxes stay up (their loops running) until `release`, asked every
    // 20 ms while one is up, returns true; then they are answered as usual. No step runs meanwhile.
    ScriptedUser& HoldUntil(std::function<bool()> release);
    // How long modal loops may run with no step left to do before the innermost is ended with
    // IDCANCEL and a failure recorded; 60 s by default.
    ScriptedUser& SetWatchdog(int ms);

    const std::vector<MessageBoxRecord>& messageBoxes() const;
    const std::vector<SaveDialogRecord>& saveDialogs() const;
    // Steps that could not run and what went wrong; a test expects this to be empty.
    const std::vector<std::string>& failures() const;
    // True once every step has run.
    bool finished() const;

    // The window that a step acts on now: the innermost modal dialog, else the main window.
    static CWnd* ActiveWindow();

    struct State;

private:
    ScriptedUser& Add(std::string description, std::function<bool()> step);
    // A step that does `act` to the active window's widget.
    ScriptedUser& OnActiveWidget(const std::string& what, std::function<void(QWidget&)> act);
    State* state_;
};

// How many times default processing handled `message` for any window since the last reset.
int TimesDefaultProcessed(UINT message);
void ResetTimesDefaultProcessed();

// The toolkit's view of a window, for checks: position and outer size, topmost, visible, caption,
// icon set, the list box's entries, and a dialog's template size in pixels.
struct WindowFacts {
    int x = 0, y = 0, width = 0, height = 0; // outer frame
    int clientWidth = 0, clientHeight = 0;
    bool topmost = false;
    bool visible = false;
    bool minimised = false;
    std::u16string caption;
    bool hasIcon = false;
    int iconX = -1, iconY = -1; // where DrawIcon last drew an icon in the window; -1 when never
    DWORD style = 0, exStyle = 0; // a dialog's window styles (WS_*, DS_*) and extended styles
};
WindowFacts GetWindowFacts(HWND window);
// What the menu bar and the frame take around the client area of a window on dialog template
// `templateId` (CalcWindowRect of an empty client rectangle), made and thrown away for the asking.
RECT DecorationOfDialog(UINT templateId);
// One control of a dialog as the toolkit shows it: its number, kind, shown text, place and size in
// pixels within the client area, whether it is the default button, takes the focus by Tab and has
// a border.
struct ControlFacts {
    int id = 0;
    platform::window::ControlKind kind = platform::window::ControlKind::Static;
    std::u16string text;
    int x = 0, y = 0, width = 0, height = 0;
    bool isDefault = false;
    bool tabStop = false;
    bool border = false;
};
// The controls of `dialog`, in template order.
std::vector<ControlFacts> DialogControls(HWND dialog);
std::vector<std::u16string> ListBoxItems(HWND dialog, int controlId);
int ListBoxSelection(HWND dialog, int controlId);
// The pixel size that `cx` x `cy` dialog units have with a template's font.
void DialogUnitsToPixels(UINT templateId, int cx, int cy, int* width, int* height);
// The text items of the system menu, in order ("" for a separator), and their commands.
std::vector<std::pair<std::u16string, UINT>> SystemMenuItems(HWND window);
// The menu bar's items, depth first, as "&File/&Exit".
std::vector<std::pair<std::u16string, UINT>> MenuBarItems(HWND window);

} // namespace platform::testing
