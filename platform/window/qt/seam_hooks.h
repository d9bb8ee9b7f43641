// What the window framework offers the test seam: a stand-in for the user's answers to message
// boxes and save dialogs, the modal dialogs running now, counts of default processing, and the
// application's name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/wnd.h"

class CDialog;

namespace platform::window {

class UserStandIn {
public:
    virtual ~UserStandIn() = default;
    // Answers a message box in place of the user: IDOK, IDCANCEL, IDYES or IDNO.
    virtual int AnswerMessageBox(
        HWND owner, const std::u16string& text, const std::u16string& caption, UINT type)
        = 0;
    // Answers a question of AskQuestion, whose buttons show `buttons`: IDYES, IDNO or IDCANCEL.
    virtual int AnswerQuestion(HWND owner, const std::u16string& text,
        const std::u16string& caption, const std::vector<std::u16string>& buttons)
        = 0;
    // Answers a save dialog titled `title` (empty: the platform's title): the chosen path, or
    // nothing when cancelled. `savedPath` gives the path the caller writes for a chosen one: the
    // replace question asks about that file. `filters` are the labels of the dialog's types, and
    // `filterIndex` the one chosen (1 for the first), set before `savedPath` is asked.
    virtual std::optional<std::u16string> AnswerSaveDialog(HWND owner, bool open, DWORD flags,
        const std::u16string& title, const std::vector<std::u16string>& filters, int* filterIndex,
        const std::function<std::u16string(const std::u16string& chosen)>& savedPath)
        = 0;
};

// While set, no real message box or save dialog opens. Null restores them.
void SetUserStandIn(UserStandIn* standIn);
UserStandIn* CurrentUserStandIn();

// The dialogs whose modal loops run now, outermost first.
const std::vector<CDialog*>& RunningModalDialogs();
void EnterModalLoop(CDialog* dialog);
void LeaveModalLoop(CDialog* dialog);
// The modeless dialogs that have a window now, in the order they were made.
const std::vector<CDialog*>& ModelessDialogs();
void AddModelessDialog(CDialog* dialog);
void RemoveModelessDialog(CDialog* dialog);

// How many times default processing (CWnd::Default) has handled `message` for any window since the
// last reset; the test seam's TimesDefaultProcessed reads it.
void CountDefaultProcessed(UINT message);
int TimesDefaultProcessed(UINT message);
void ResetTimesDefaultProcessed();

// The application's name as captions show it; AfxGetAppName() returns it.
void SetApplicationName(const std::u16string& name);
const std::u16string& ApplicationName();

} // namespace platform::window
