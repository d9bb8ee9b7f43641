// Set Interval: hours, minutes and seconds into milliseconds.
#include "resources/resource.h"
#include "stills/interval_dialog.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

// SetIntervalTest adds nothing to CamlarkTest; each case below gets its own ScriptedUser and
// dialog inside a single fixture run.
class SetIntervalTest : public CamlarkTest { };

// Which arrow of a spin control a Spin action presses.
enum class Key { Up, Down };

// One scripted user step, where kind decides which fields count: Type uses control and text, Spin
// uses control as the spin's id plus key, and Ok and Cancel use neither.
struct Action {
    enum Kind { Type, Spin, Ok, Cancel } kind;
    int control = 0;
    std::u16string text = {};
    Key key = Key::Up;
};

Action Type(int control, std::u16string text) {
    return { Action::Type, control, std::move(text) };
}
Action Spin(int spin, Key key) {
    return { Action::Spin, spin, {}, key };
}
Action Ok() {
    return { Action::Ok };
}
Action Cancel() {
    return { Action::Cancel };
}

// One table row: actions run inside the Set Interval dialog, intervalMs is the capture dialog's
// m_intervalMs after its modal loop ends, and messages are the texts shown, in order.
struct Case {
    const char* name;
    std::vector<Action> actions; // after them the dialog must be closed
    int32_t intervalMs;
    std::vector<std::u16string> messages;
};

const char16_t* const kRange060 = u"Please enter an integer between 0 and 60.";
const char16_t* const kRange0595 = u"Please enter an integer between 0 and 595.";

// 500 is expected wherever no OK was accepted, yet "fresh OK" stores 0, so the fields open at 0
// rather than from the stored interval. Worked rows: "all three" gives 7200000 + 180000 + 4000 =
// 7384000; in "arrows start from the stored value" the typed 30 is dropped and one Up from 0
// stores 1000; in "a refused value stays", the refused 70 stays and Up clamps it to 60, giving
// 60000. Hours refused at 2147483647 are not pulled back to 595 by Up, so OK is refused twice.
TEST_F(SetIntervalTest, TurnsTheThreeNumbersIntoMilliseconds) {
    const Case cases[] = {
        { "fresh OK", { Ok() }, 0, {} },
        { "one minute", { Type(IDC_MINUTES, u"1"), Ok() }, 60000, {} },
        { "all three",
            { Type(IDC_HOURS, u"2"), Type(IDC_MINUTES, u"3"), Type(IDC_SECONDS, u"4"), Ok() },
            2 * 3600000 + 3 * 60000 + 4000, {} },
        { "minutes 61 refused, the dialog stays",
            { Type(IDC_MINUTES, u"61"), Ok(), Type(IDC_MINUTES, u"60"), Ok() }, 3600000,
            { kRange060 } },
        { "seconds not a number", { Type(IDC_SECONDS, u"ten"), Ok(), Cancel() }, 500,
            { u"Please enter an integer." } },
        { "cancel changes nothing", { Type(IDC_SECONDS, u"9"), Cancel() }, 500, {} },
        { "arrows raise and lower",
            { Spin(IDC_SECONDS_SPIN, Key::Up), Spin(IDC_SECONDS_SPIN, Key::Up),
                Spin(IDC_SECONDS_SPIN, Key::Down), Spin(IDC_MINUTES_SPIN, Key::Up),
                Spin(IDC_HOURS_SPIN, Key::Up), Ok() },
            3600000 + 60000 + 1000, {} },
        { "hours stop at 0", { Spin(IDC_HOURS_SPIN, Key::Down), Ok() }, 0, {} },
        { "arrows start from the stored value, not the typed one",
            { Type(IDC_SECONDS, u"30"), Spin(IDC_SECONDS_SPIN, Key::Up), Ok() }, 1000, {} },
        { "a refused value stays for the arrows",
            { Type(IDC_SECONDS, u"70"), Ok(), Spin(IDC_SECONDS_SPIN, Key::Up), Ok() }, 60000,
            { kRange060 } },
        { "the longest interval",
            { Type(IDC_HOURS, u"595"), Type(IDC_MINUTES, u"60"), Type(IDC_SECONDS, u"60"), Ok() },
            595 * 3600000 + 3600000 + 60000, {} },
        { "hours past the longest refused", { Type(IDC_HOURS, u"596"), Ok(), Cancel() }, 500,
            { kRange0595 } },
        { "negative hours refused", { Type(IDC_HOURS, u"-1"), Ok(), Cancel() }, 500,
            { kRange0595 } },
        // A refused entry leaves the ends of a 32-bit value in the field; the arrows stop there.
        { "minutes down from the lowest value stay 0",
            { Type(IDC_MINUTES, u"-2147483648"), Ok(), Spin(IDC_MINUTES_SPIN, Key::Down), Ok() }, 0,
            { kRange060 } },
        { "seconds up from the highest value stay 60",
            { Type(IDC_SECONDS, u"2147483647"), Ok(), Spin(IDC_SECONDS_SPIN, Key::Up), Ok() },
            60000, { kRange060 } },
        { "hours up from the highest value stay there",
            { Type(IDC_HOURS, u"2147483647"), Ok(), Spin(IDC_HOURS_SPIN, Key::Up), Ok(), Cancel() },
            500, { kRange0595, kRange0595 } },
        { "hours down from the lowest value stay 0",
            { Type(IDC_HOURS, u"-2147483648"), Ok(), Spin(IDC_HOURS_SPIN, Key::Down), Ok() }, 0,
            { kRange0595 } },
    };
    // SCOPED_TRACE tags any failure inside this iteration with the row's name.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedUser user;
        CCaptureDialog dialog;
        // The Set Interval command is queued first, so every following action reaches
        // IDD_SET_INTERVAL.
        user.Command(ID_INTERVAL_SET);
        for (const Action& action : row.actions) {
            switch (action.kind) {
            case Action::Type:
                user.SetText(IDD_SET_INTERVAL, action.control, action.text);
                break;
            case Action::Spin:
                if (action.key == Key::Up)
                    user.SpinUp(IDD_SET_INTERVAL, action.control);
                else
                    user.SpinDown(IDD_SET_INTERVAL, action.control);
                break;
            case Action::Ok:
                user.Click(IDD_SET_INTERVAL, IDOK);
                break;
            case Action::Cancel:
                user.Click(IDD_SET_INTERVAL, IDCANCEL);
                break;
            }
        }
        // Each row leaves the Set Interval dialog closed, so this Escape reaches the capture
        // dialog and ends RunModal with IDCANCEL.
        user.PressEscape();
        EXPECT_EQ(RunModal(dialog, user), IDCANCEL);
        EXPECT_EQ(dialog.m_intervalMs, row.intervalMs);
        // Message order matters: a row that is refused twice expects two identical entries.
        EXPECT_EQ(Texts(user), row.messages);
    }
}

// Checks the clamping the table only touches: 62 Up presses on seconds and one Down on minutes,
// reading the fields' shown text before OK.
TEST_F(SetIntervalTest, ArrowsClampAtTheirLimitsAndShowTheStoredNumber) {
    ScriptedUser user;
    CCaptureDialog dialog;
    std::u16string secondsText;
    std::u16string minutesText;
    user.Command(ID_INTERVAL_SET)
        .SetText(IDD_SET_INTERVAL, IDC_SECONDS, u"60")
        .SetText(IDD_SET_INTERVAL, IDC_MINUTES, u"0");
    // OK stores 60 seconds and is accepted; a second opening starts from 0 again.
    user.Click(IDD_SET_INTERVAL, IDOK).Command(ID_INTERVAL_SET);
    // The first 60 presses go from 0 to 60; the last two must leave it at 60.
    for (int i = 0; i < 62; ++i)
        user.SpinUp(IDD_SET_INTERVAL, IDC_SECONDS_SPIN);
    user.SpinDown(IDD_SET_INTERVAL, IDC_MINUTES_SPIN)
        .Do([&] {
            // The Do runs between the spins and the OK click, so the active window is still the
            // Set Interval dialog.
            CWnd* active = ScriptedUser::ActiveWindow();
            secondsText = active->GetDlgItemText(IDC_SECONDS).str();
            minutesText = active->GetDlgItemText(IDC_MINUTES).str();
        })
        .Click(IDD_SET_INTERVAL, IDOK)
        .PressEscape();
    RunModal(dialog, user);
    EXPECT_EQ(secondsText, u"60");
    EXPECT_EQ(minutesText, u"0");
    // 60 seconds and 0 minutes, as shown in the fields, give 60000.
    EXPECT_EQ(dialog.m_intervalMs, 60000);
}

// 1,1,1 gives 3600000 + 60000 + 1000 = 3661000. The expected maximum implies 595 hours, and
// 2145660000 lies below 2147483647, so the longest interval fits in a signed 32-bit value.
TEST(IntervalMillisecondsTest, ComputesInThirtyTwoBits) {
    EXPECT_EQ(IntervalMilliseconds(0, 0, 0), 0);
    EXPECT_EQ(IntervalMilliseconds(1, 1, 1), 3661000);
    EXPECT_EQ(IntervalMilliseconds(kMaximumIntervalHours, 60, 60), 2145660000);
}

} // namespace
} // namespace camlark::test
