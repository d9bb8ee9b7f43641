// The scripted user: message boxes recorded and answered, save dialogs answered from the queue
// with the overwrite question, steps checked against the active dialog, and the watchdog.
#include <cstdio>
#include <fstream>

#include "platform/window/file_dialog.h"
#include "tests/platform/window/window_fixture.h"

namespace camlark::test {
namespace {

// Takes the WindowTest set-up, so each test starts on the headless application with no injected
// faults and fresh default-processing counts.
class ScriptedUserTest : public WindowTest { };

// Three boxes are shown from one step: the member call with no caption, the free call owned by the
// dialog, and the free call with no owner; the scripted user records each one and answers it.
TEST_F(ScriptedUserTest, MessageBoxesAreRecordedAndAnsweredByTheirButtons) {
    ScriptedUser user;
    ProbeDialog dialog(FormDialog);
    std::vector<int> answers;
    user.Do([&] {
            answers.push_back(dialog.MessageBox(u"Plain", nullptr, MB_OK));
            answers.push_back(
                MessageBox(dialog.m_hWnd, u"Two\nlines  kept ", u"Caption", MB_OKCANCEL));
            answers.push_back(
                MessageBox(nullptr, u"Question", u"Ask", MB_YESNO | MB_ICONEXCLAMATION));
        })
        .PressEscape();
    RunModal(dialog, user);
    // Each box is answered with its first button: OK for MB_OK and for MB_OKCANCEL, Yes for
    // MB_YESNO.
    EXPECT_EQ(answers, (std::vector<int> { IDOK, IDOK, IDYES }));
    const auto& boxes = user.messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    // The member call given no caption shows the application name and takes the dialog as owner,
    // unlike the free call given nullptr, whose recorded owner stays null.
    EXPECT_EQ(boxes[0].caption, u"Camlark");
    EXPECT_EQ(boxes[0].type, MB_OK);
    EXPECT_NE(boxes[0].owner, nullptr);
    // The text is recorded as given: the newline, the double space and the trailing space all
    // survive.
    EXPECT_EQ(boxes[1].text, u"Two\nlines  kept ");
    EXPECT_EQ(boxes[1].caption, u"Caption");
    EXPECT_EQ(boxes[2].owner, nullptr);
    // The recorded type keeps the icon and button bits together, so the test masks them apart.
    EXPECT_EQ(boxes[2].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[2].type & MB_TYPEMASK, MB_YESNO);
}

// A held box stays up instead of being answered at once; the dialog's 10 ms timer must still tick
// at least three times meanwhile, and the next step must wait until the box has closed.
TEST_F(ScriptedUserTest, HeldMessageBoxKeepsTimersTickingAndHoldsTheSteps) {
    ScriptedUser user;
    ProbeDialog dialog(FormDialog);
    size_t ticksDuringBox = 0;
    bool stepRanDuringBox = true;
    size_t boxesSeenByStep = 0;
    bool boxUp = false;
    user.HoldMessageBoxes(300)
        .Do([&] {
            dialog.SetTimer(5, 10, nullptr);
            // Posting rather than calling lets this step return first, so the box is shown from
            // the dialog's own message dispatch and the following step has to be held back while
            // it is up.
            dialog.PostMessage(WM_COMMAND, OtherButton); // shows the box from its own message
        })
        .Do([&] {
            // boxUp is true only between showing and closing the box, so false here means the step
            // did not run during it.
            stepRanDuringBox = boxUp;
            boxesSeenByStep = user.messageBoxes().size();
        })
        .WaitUntil([&] { return !dialog.log.empty() && dialog.log.back() == "box closed"; }, 10000)
        .PressEscape();
    // Set after the steps are queued but before RunModal; the steps only run inside the modal
    // loop, so the handler is in place before the posted command arrives.
    dialog.onCommand = [&](ProbeDialog& self, UINT) {
        size_t before = self.ticks.size();
        boxUp = true;
        self.MessageBox(u"Held");
        boxUp = false;
        // The ticks delivered while MessageBox was blocking, counted from the dialog's own tick
        // record.
        ticksDuringBox = self.ticks.size() - before;
        self.log.push_back("box closed");
    };
    RunModal(dialog, user);
    EXPECT_GE(ticksDuringBox, 3u);
    EXPECT_FALSE(stepRanDuringBox);
    EXPECT_EQ(boxesSeenByStep, 1u); // the step came after the box, not before it
    EXPECT_EQ(user.messageBoxes().size(), 1u);
}

// Creates a one-byte file under the test temporary folder and removes it when the object is
// destroyed; the path and bare name come back as UTF-16 for the dialog calls.
class TempFile {
public:
    explicit TempFile(const std::string& name) : path_(testing::TempDir() + name) {
        std::ofstream(path_) << "x";
    }
    ~TempFile() { std::remove(path_.c_str()); }
    std::u16string path() const { return CString::FromUtf8(path_).str(); }
    std::u16string name() const {
        // The part after the last '/'; with no '/' at all, npos + 1 wraps to 0 and the whole path
        // is returned.
        return CString::FromUtf8(path_.substr(path_.find_last_of('/') + 1)).str();
    }

private:
    std::string path_;
};

// Answers are taken in queue order by each save dialog as it appears, and the replace question is
// answered No.
TEST_F(ScriptedUserTest, SaveDialogsTakeTheQueuedAnswersAndAskBeforeReplacingAFile) {
    TempFile existing("camlark_existing.bmp");
    std::u16string folder = CString::FromUtf8(testing::TempDir()).str();
    std::u16string fresh = CString::FromUtf8(testing::TempDir() + "camlark_fresh.bmp").str();
    ScriptedUser user;
    ProbeDialog dialog(FormDialog);
    std::vector<std::u16string> results;
    // Shows a save chooser (first argument FALSE) owned by the probe dialog and records the chosen
    // path, or "cancelled".
    auto save = [&](DWORD flags) {
        CFileDialog chooser(FALSE, nullptr, nullptr, flags, nullptr, &dialog);
        results.push_back(chooser.DoModal() == IDOK ? chooser.GetPathName().str() : u"cancelled");
    };
    // Trace: save 1 gets the existing file, refuses to replace it and takes the fresh name; save 2
    // is cancelled; save 3 takes the existing file without a question; save 4 takes the folder;
    // save 5 gets the 260-character name, is told it is too long and is then cancelled.
    user.AnswerSaveDialog(existing.path())
        .AnswerSaveDialog(fresh)
        .CancelSaveDialog()
        .AnswerSaveDialog(existing.path())
        .AnswerSaveDialog(folder)
        .AnswerSaveDialog(std::u16string(260, u'a'))
        .CancelSaveDialog()
        .AnswerOverwriteWith(IDNO)
        .Do([&] {
            save(OFN_HIDEREADONLY
                | OFN_OVERWRITEPROMPT); // refuses to replace, then takes the fresh name
            save(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT); // cancelled
            save(OFN_HIDEREADONLY); // no question without the prompt flag
            save(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT); // a folder is no file to replace
            save(OFN_HIDEREADONLY); // a name too long is told, then the dialog is asked again
        })
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(results,
        (std::vector<std::u16string> {
            fresh, u"cancelled", existing.path(), folder, u"cancelled" }));
    // Two boxes in all: the replace question from save 1 and the too-long notice from save 5.
    ASSERT_EQ(user.messageBoxes().size(), 2u);
    EXPECT_EQ(user.messageBoxes().back().text, kPathTooLongText);
    const auto& question = user.messageBoxes().front();
    // The question names only the file, not its folder.
    EXPECT_EQ(question.text, existing.name() + u" already exists.\nDo you want to replace it?");
    EXPECT_EQ(question.caption, u"Confirm Save As");
    EXPECT_EQ(question.type, MB_YESNO | MB_ICONEXCLAMATION);
    // Six records match one each for saves 1 to 4 and two for save 5 (1+1+1+1+2); so index 2 is
    // save 3, the one without the prompt flag.
    ASSERT_EQ(user.saveDialogs().size(), 6u);
    // The question is owned by the same window as the save dialog, which is the probe dialog
    // passed as parent, so neither is null.
    EXPECT_EQ(user.saveDialogs()[0].owner, question.owner);
    EXPECT_NE(user.saveDialogs()[0].owner, nullptr);
    EXPECT_FALSE(user.saveDialogs()[0].open);
    EXPECT_EQ(user.saveDialogs()[2].flags, static_cast<DWORD>(OFN_HIDEREADONLY));
}

// With no answer queued the chooser still returns, as a cancel, and one failure is logged; DoModal
// is called directly because RunModal would count that expected failure as an error.
TEST_F(ScriptedUserTest, ASaveDialogWithoutAnswerIsCancelledAndReported) {
    ScriptedUser user;
    ProbeDialog dialog(FormDialog);
    INT_PTR result = 0;
    user.Do([&] {
            result = CFileDialog(FALSE, nullptr, nullptr, OFN_OVERWRITEPROMPT, nullptr, &dialog)
                         .DoModal();
        })
        .PressEscape();
    dialog.DoModal();
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(user.failures().size(), 1u);
}

// Steps are checked against the template of the active dialog: an unknown control on the right
// template fails but leaves the dialog up, while a step for another template fails, names the
// template found (201) and ends the dialog with IDCANCEL.
TEST_F(ScriptedUserTest, StepsForAnotherTemplateFailAndEndThatDialog) {
    ScriptedUser user;
    ProbeDialog dialog(FormDialog);
    user.Click(FormDialog, 4242).SetText(ListDialog, FirstEdit, u"1");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(user.failures().size(), 2u);
    EXPECT_NE(user.failures()[0].find("no such control"), std::string::npos); // the dialog stays
    EXPECT_NE(user.failures()[1].find("is 201"), std::string::npos); // names the dialog it found
    // The queue counts as finished even though both of its steps failed.
    EXPECT_TRUE(user.finished());
}

// Command needs a menu item carrying the id: TwoCommand sits under More in the Main dialog's menu,
// 4242 is on no menu, and the Form and Plain dialogs have no menu, so OtherButton fails even where
// a button carries it.
TEST_F(ScriptedUserTest, ACommandIsChosenOnlyThroughTheMenuItemThatCarriesIt) {
    struct Case {
        UINT templateId;
        UINT command;
        const char* failure; // null: the command arrives
    };
    for (const Case& c :
        { Case { MainDialog, TwoCommand, nullptr }, Case { MainDialog, 4242, "carries it" },
            Case { FormDialog, OtherButton, "carries it" },
            Case { PlainDialog, OtherButton, "carries it" } }) {
        // Names the template and command in any failure from this pass of the loop.
        SCOPED_TRACE(std::to_string(c.templateId) + " " + std::to_string(c.command));
        ScriptedUser user;
        ProbeDialog dialog(c.templateId);
        user.Command(c.command).PressEscape();
        dialog.DoModal();
        // On a failure the log holds only "init" and "OnCancel", so the command never reached the
        // handler.
        std::vector<std::string> expected { "init" };
        if (c.failure == nullptr)
            expected.push_back("command " + std::to_string(c.command));
        expected.push_back("OnCancel");
        EXPECT_EQ(dialog.log, expected);
        if (c.failure == nullptr) {
            EXPECT_TRUE(user.failures().empty());
        } else {
            ASSERT_EQ(user.failures().size(), 1u);
            EXPECT_NE(user.failures().front().find(c.failure), std::string::npos);
        }
    }
}

// The stuck WaitUntil fails first with a time-out; the sent command then runs a nested modal
// dialog that no step ends, and the watchdog ends that one and then the outer one, each logging
// its own failure.
TEST_F(ScriptedUserTest, WatchdogEndsAStuckModalLoopAndWaitUntilTimesOut) {
    ScriptedUser user;
    ProbeDialog outer(FormDialog);
    ProbeDialog stuck(ListDialog);
    INT_PTR stuckResult = 0;
    outer.onCommand = [&](ProbeDialog&, UINT) { stuckResult = stuck.DoModal(); };
    user.SetWatchdog(300).WaitUntil([] { return false; }, 50).Do([&] {
        outer.SendMessage(WM_COMMAND, OtherButton);
    }); // opens a dialog no step ends
    outer.onInit = [&](ProbeDialog&) {};
    INT_PTR outerResult = outer.DoModal(); // the watchdog ends both, one after the other
    EXPECT_EQ(stuckResult, IDCANCEL);
    EXPECT_EQ(outerResult, IDCANCEL);
    // Three failures, in order: the time-out, then one from the watchdog for each dialog it ended.
    ASSERT_EQ(user.failures().size(), 3u);
    EXPECT_NE(user.failures()[0].find("timed out"), std::string::npos);
    EXPECT_NE(user.failures()[1].find("watchdog"), std::string::npos);
    EXPECT_NE(user.failures()[2].find("watchdog"), std::string::npos);
}

} // namespace
} // namespace camlark::test
