/*
 * Shows message boxes and questions, or passes them to the current `UserStandIn` when there is
 * one. The public functions turn null strings into defaults before either path. `ShowMessageBox`
 * maps the MB_ type flags to standard buttons and maps the button pressed back to an ID. An
 * `OpenMessageBox` registration lets other code end a shown box with a result of its own.
 * `ShowQuestion` uses labelled buttons and reports them as IDYES, IDNO or IDCANCEL.
 */
#include <QMessageBox>
#include <QPushButton>

#include "platform/window/qt/dialog_window.h"
#include "platform/window/qt/open_message_box.h"
#include "platform/window/qt/seam_hooks.h"
#include "platform/window/qt/shown_text.h"
#include "platform/window/qt/window_impl.h"

namespace {

QMessageBox::StandardButtons ButtonsOf(UINT type) {
    // Only OK/Cancel and Yes/No are told apart; every other type shows OK alone.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNO:
        return QMessageBox::Yes | QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

// OK and any button not listed give IDOK.
int ResultOf(int button) {
    switch (button) {
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDOK;
    }
}

// The window a box of `owner` stands over: the owner's top-level window, or none.
QWidget* BoxParent(HWND owner) {
    platform::window::WindowImpl* ownerWindow = platform::window::WindowImpl::FromHandle(owner);
    // A handle with no window, or one whose window has no widget, gives a box with no parent.
    return ownerWindow != nullptr && ownerWindow->widget() != nullptr
        ? ownerWindow->widget()->window()
        : nullptr;
}

// Modal to its window where it has one, else to the application; plain text.
void SetUpBox(QMessageBox& box, const std::u16string& text, const std::u16string& caption) {
    box.setWindowModality(box.parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box.setWindowTitle(platform::window::ShownText(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(platform::window::ShownText(text));
    platform::window::ShowWhole(&box);
}

int ShowMessageBox(
    HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
    QMessageBox box(BoxParent(owner));
    SetUpBox(box, text, caption);
    // Only the exclamation icon is shown; every other icon flag shows none.
    box.setIcon(
        (type & MB_ICONMASK) == MB_ICONEXCLAMATION ? QMessageBox::Warning : QMessageBox::NoIcon);
    box.setStandardButtons(ButtonsOf(type));
    int ended = 0;
    // A result given from outside is recorded and the box is closed. A nonzero result replaces the
    // button's, while 0 falls back to the closing Ok, giving IDOK.
    platform::window::OpenMessageBox open(owner, [&](int result) {
        ended = result;
        box.done(QMessageBox::Ok);
    });
    const int button = box.exec();
    return ended != 0 ? ended : ResultOf(button);
}

int ShowQuestion(HWND owner, const std::u16string& text, const std::u16string& caption,
    const std::vector<std::u16string>& buttons) {
    using platform::window::ShownText;
    QMessageBox box(BoxParent(owner));
    SetUpBox(box, text, caption);
    // Two labels are always expected; `AskQuestion` always supplies them, with empty labels for
    // null ones.
    QPushButton* yes = box.addButton(ShownText(buttons[0]), QMessageBox::AcceptRole);
    QPushButton* no = box.addButton(ShownText(buttons[1]), QMessageBox::DestructiveRole);
    QPushButton* cancel = buttons.size() > 2
        ? box.addButton(ShownText(buttons[2]), QMessageBox::RejectRole)
        : nullptr;
    box.setDefaultButton(yes);
    // Without a Cancel button, Escape presses the first button and the answer is IDYES.
    box.setEscapeButton(cancel != nullptr ? cancel : yes);
    box.exec();
    if (box.clickedButton() == yes)
        return IDYES;
    // No button clicked counts as IDCANCEL.
    return box.clickedButton() == no ? IDNO : IDCANCEL;
}

} // namespace

int AskQuestion(
    HWND owner, LPCTSTR text, LPCTSTR caption, LPCTSTR yes, LPCTSTR no, LPCTSTR cancel) {
    const std::u16string shownText = text != nullptr ? text : u"";
    const std::u16string shownCaption = caption != nullptr ? caption : u"";
    // A third, Cancel button is added only when `cancel` is given.
    std::vector<std::u16string> buttons { yes != nullptr ? yes : u"", no != nullptr ? no : u"" };
    if (cancel != nullptr)
        buttons.push_back(cancel);
    if (platform::window::UserStandIn* standIn = platform::window::CurrentUserStandIn())
        return standIn->AnswerQuestion(owner, shownText, shownCaption, buttons);
    return ShowQuestion(owner, shownText, shownCaption, buttons);
}

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    std::u16string shownText = text != nullptr ? text : u"";
    // A null caption reads "Error" here, while `AskQuestion` leaves it empty.
    std::u16string shownCaption = caption != nullptr ? caption : u"Error";
    if (platform::window::UserStandIn* standIn = platform::window::CurrentUserStandIn())
        return standIn->AnswerMessageBox(owner, shownText, shownCaption, type);
    return ShowMessageBox(owner, shownText, shownCaption, type);
}
