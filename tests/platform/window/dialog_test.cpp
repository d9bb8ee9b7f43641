// Modal dialogs: how they end (Enter, Escape, the close box), nesting with timers ticking inside,
// and the exchange of integers with its refusals.
#include <QApplication>
#include <QWidget>

#include "platform/window/qt/window_impl.h"
#include "tests/platform/window/window_fixture.h"

namespace camlark::test {
namespace {

class DialogTest : public WindowTest { };

// Each case scripts one user action, runs the dialog modally, and checks three things: the return
// value, the handler log, and that m_hWnd is null again once the dialog has ended.
TEST_F(DialogTest, KeysAndTheCloseBoxEndTheDialogThroughItsCommands) {
    struct Case {
        const char* name;
        UINT templateId;
        std::function<void(ScriptedUser&)> act;
        INT_PTR result;
        std::vector<std::string> log;
    };
    // The close box logs "syscommand 61536" before OnCancel, so it reaches the dialog as a system
    // command first. The next test shows it then gets default WM_SYSCOMMAND and WM_CLOSE
    // processing. A dialog without a default button still maps Enter to IDOK.
    std::vector<Case> cases {
        { "Enter on the default button", FormDialog, [](ScriptedUser& u) { u.PressEnter(); }, IDOK,
            { "init", "OnOK" } },
        { "Escape", FormDialog, [](ScriptedUser& u) { u.PressEscape(); }, IDCANCEL,
            { "init", "OnCancel" } },
        { "close box", FormDialog, [](ScriptedUser& u) { u.CloseBox(); }, IDCANCEL,
            { "init", "syscommand 61536", "OnCancel" } },
        { "Enter without a default button", PlainDialog, [](ScriptedUser& u) { u.PressEnter(); },
            IDOK, { "init", "OnOK" } },
        { "Cancel clicked", FormDialog, [](ScriptedUser& u) { u.Click(FormDialog, IDCANCEL); },
            IDCANCEL, { "init", "OnCancel" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is reset at the start of every case, so the count checked after the loop is
        // that of the final case, Cancel clicked, alone.
        platform::testing::ResetTimesDefaultProcessed();
        ScriptedUser user;
        ProbeDialog dialog(c.templateId);
        c.act(user);
        EXPECT_EQ(RunModal(dialog, user), c.result);
        EXPECT_EQ(dialog.log, c.log);
        EXPECT_EQ(dialog.m_hWnd, nullptr);
    }
    EXPECT_EQ(platform::testing::TimesDefaultProcessed(WM_SYSCOMMAND),
        0); // only the close box passed one on
}

TEST_F(DialogTest, CloseBoxGoesThroughDefaultSystemCommandAndClose) {
    ScriptedUser user;
    ProbeDialog dialog(FormDialog);
    user.CloseBox();
    EXPECT_EQ(RunModal(dialog, user), IDCANCEL);
    EXPECT_EQ(platform::testing::TimesDefaultProcessed(WM_SYSCOMMAND), 1);
    EXPECT_EQ(platform::testing::TimesDefaultProcessed(WM_CLOSE), 1);
}

TEST_F(DialogTest, EnterOnAFocusedButtonSendsThatButtonsCommand) {
    ScriptedUser user;
    ProbeDialog dialog(PlainDialog);
    // Enter goes to the focused button, so the log shows that button's command (40) instead of
    // OnOK. The dialog stays open until Escape cancels it.
    user.Do([&] { dialog.GetDlgItem(OtherButton)->SetFocus(); }).PressEnter().PressEscape();
    EXPECT_EQ(RunModal(dialog, user), IDCANCEL);
    EXPECT_EQ(dialog.log, (std::vector<std::string> { "init", "command 40", "OnCancel" }));
}

TEST_F(DialogTest, EndDialogDuringInitialisationEndsAtOnceWithoutShowing) {
    ProbeDialog dialog(FormDialog);
    bool shown = true;
    // EndDialog called inside init makes DoModal return 7 at once, and the widget is still hidden
    // at that point.
    dialog.onInit = [&](ProbeDialog& self) {
        self.EndDialog(7);
        shown = self.impl()->widget()->isVisible();
    };
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_FALSE(shown);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    // An unknown template id makes DoModal return -1.
    EXPECT_EQ(ProbeDialog(9999).DoModal(), -1); // no such template
}

// Choosing OneCommand in the outer dialog opens inner. Inner's init posts a command for
// OtherButton, whose handler opens innermost, owned by inner. Each DoModal runs its own loop while
// the outer timer keeps adding ticks.
TEST_F(DialogTest, NestedDialogsRunTheirOwnLoopsWhileTheOuterTimerKeepsTicking) {
    ScriptedUser user;
    ProbeDialog outer(MainDialog);
    ProbeDialog inner(FormDialog);
    ProbeDialog innermost(ListDialog, &inner);
    size_t ticksBeforeInner = 0;
    size_t ticksDuringInnermost = 0;
    bool innermostOwnedByInner = false;
    // SetTimer returns the id it was given, here 1, with a period of 10.
    outer.onInit = [](ProbeDialog& self) { EXPECT_EQ(self.SetTimer(1, 10, nullptr), 1u); };
    outer.onCommand = [&](ProbeDialog&, UINT id) {
        if (id != OneCommand)
            return;
        ticksBeforeInner = outer.ticks.size();
        EXPECT_EQ(inner.DoModal(), IDOK);
    };
    inner.onInit = [&](ProbeDialog& self) { self.PostMessage(WM_COMMAND, OtherButton); };
    inner.onCommand = [&](ProbeDialog&, UINT) {
        size_t before = outer.ticks.size();
        EXPECT_EQ(innermost.DoModal(), IDCANCEL);
        ticksDuringInnermost = outer.ticks.size() - before;
    };
    std::vector<UINT> active;
    // Records the template id of whichever dialog is active at that point of the script.
    auto recordActive = [&] {
        active.push_back(dynamic_cast<CDialog&>(*ScriptedUser::ActiveWindow()).GetTemplateId());
    };
    // The script records MainDialog as active, chooses OneCommand, waits until ListDialog is
    // active, and checks its owner. It then waits for three outer ticks counted from when inner
    // opened. Escape ends innermost, Enter ends inner, and Escape ends outer, giving the active
    // sequence checked below.
    user.Do(recordActive)
        .Command(OneCommand)
        .WaitUntil(
            [] {
                return dynamic_cast<CDialog&>(*ScriptedUser::ActiveWindow()).GetTemplateId()
                    == ListDialog;
            },
            10000)
        .Do(recordActive)
        .Do([&] {
            innermostOwnedByInner
                = innermost.impl()->widget()->parentWidget() == inner.impl()->widget();
        })
        .WaitUntil([&] { return outer.ticks.size() >= ticksBeforeInner + 3; }, 10000)
        .PressEscape() // ends the innermost
        .Do(recordActive)
        .PressEnter() // ends the inner
        .Do(recordActive)
        .PressEscape();
    EXPECT_EQ(RunModal(outer, user), IDCANCEL);
    EXPECT_EQ(active, (std::vector<UINT> { MainDialog, ListDialog, FormDialog, MainDialog }));
    // Counts the outer ticks from just before innermost's DoModal until it returns.
    EXPECT_GE(ticksDuringInnermost, 3u);
    EXPECT_TRUE(innermostOwnedByInner);
}

// At init, the fields 7 and -3 are written into the edits. Each Enter validates both edits. "61"
// and "-1" are outside 0 to 60, and "4x" is not an integer. Each refusal shows a warning box,
// keeps the dialog open and active, and focuses FirstEdit even though SecondEdit had the focus.
TEST_F(DialogTest, ExchangeWritesFieldsAtInitAndRefusesBadInputKeepingTheDialogOpen) {
    ScriptedUser user;
    ProbeDialog dialog(FormDialog);
    dialog.exchangeFields = true;
    dialog.first = 7;
    dialog.second = -3;
    std::u16string shownAtInit;
    std::vector<int> firstAfterRefusal;
    std::vector<bool> firstEditFocused;
    // After each refusal, records first and whether FirstEdit has the focus. The parse failure on
    // "4x" stores nothing, so first still holds the 61 stored by the attempt before.
    auto afterRefusal = [&] {
        firstAfterRefusal.push_back(dialog.first);
        QWidget* edit = dialog.GetDlgItem(FirstEdit)->impl()->widget();
        firstEditFocused.push_back(dialog.impl()->widget()->focusWidget() == edit);
        EXPECT_EQ(ScriptedUser::ActiveWindow(), &dialog);
    };
    user.Do([&] {
            shownAtInit = dialog.GetDlgItemText(FirstEdit).str() + u","
                + dialog.GetDlgItemText(SecondEdit).str();
        })
        .SetText(FormDialog, FirstEdit, u"61")
        .Do([&] { dialog.GetDlgItem(SecondEdit)->SetFocus(); })
        .PressEnter()
        .Do(afterRefusal)
        .SetText(FormDialog, FirstEdit, u"4x")
        .PressEnter()
        .Do(afterRefusal)
        .SetText(FormDialog, FirstEdit, u"-1")
        .PressEnter()
        .Do(afterRefusal)
        .SetText(FormDialog, FirstEdit, u" 60 ")
        .SetText(FormDialog, SecondEdit, u"99999")
        .PressEnter();
    // " 60 " is accepted despite the blanks, and second takes 99999, so only FirstEdit carries the
    // 0 to 60 range.
    EXPECT_EQ(RunModal(dialog, user), IDOK);
    EXPECT_EQ(shownAtInit, u"7,-3");
    std::vector<std::u16string> texts;
    // Every refusal box uses the caption Camlark, an OK button with the exclamation icon, and an
    // owner window.
    for (const auto& box : user.messageBoxes()) {
        texts.push_back(box.text);
        EXPECT_EQ(box.caption, u"Camlark");
        EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_NE(box.owner, nullptr);
    }
    EXPECT_EQ(texts,
        (std::vector<std::u16string> { u"Please enter an integer between 0 and 60.",
            u"Please enter an integer.", u"Please enter an integer between 0 and 60." }));
    EXPECT_EQ(
        firstAfterRefusal, (std::vector<int> { 61, 61, -1 })); // stored before the range check
    EXPECT_EQ(firstEditFocused, (std::vector<bool> { true, true, true }));
    EXPECT_EQ(dialog.first, 60);
    EXPECT_EQ(dialog.second, 99999);
}

// Each case types text into SecondEdit and reads it through DDX_Text. A sign and surrounding
// blanks are accepted within the int range. Empty text, a lone sign, inner blanks, hex and
// decimals are refused with exactly one message box, and the variable keeps 0.
TEST_F(DialogTest, IntegerReadingAcceptsSignsAndBlanksOnly) {
    struct Case {
        const char16_t* text;
        bool accepted;
        int value;
    };
    // The minimum int is spelled -2147483647 - 1 because the literal 2147483648 does not fit an
    // int before negation.
    for (const Case& c : { Case { u"0", true, 0 }, Case { u"+12", true, 12 },
             Case { u"\t-5 ", true, -5 }, Case { u"2147483647", true, 2147483647 },
             Case { u"-2147483648", true, -2147483647 - 1 }, Case { u"2147483648", false, 0 },
             Case { u"", false, 0 }, Case { u"-", false, 0 }, Case { u"1 2", false, 0 },
             Case { u"0x10", false, 0 }, Case { u"1.5", false, 0 } }) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        ScriptedUser user;
        ProbeDialog dialog(FormDialog);
        dialog.exchangeFields = true;
        dialog.first = 0;
        int read = 0;
        BOOL ok = FALSE;
        user.SetText(FormDialog, SecondEdit, c.text)
            .Do([&] {
                // With TRUE, the exchange reads the control into value, as the checks on read
                // show.
                CDataExchange exchange(&dialog, TRUE);
                int value = 0;
                DDX_Text(&exchange, SecondEdit, value);
                // failed() reports whether the text was refused.
                ok = !exchange.failed();
                read = value;
            })
            .PressEscape();
        // Escape ends the dialog; its result is not checked here.
        RunModal(dialog, user);
        EXPECT_EQ(ok != FALSE, c.accepted);
        EXPECT_EQ(read, c.value);
        EXPECT_EQ(user.messageBoxes().size(), c.accepted ? 0u : 1u);
    }
}

} // namespace
} // namespace camlark::test
