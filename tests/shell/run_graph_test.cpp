// Setting the graph running through a scripted graph control.
#include "platform/testing/headless.h"
#include "platform/testing/scripted_media_control.h"
#include "tests/support/camlark_test.h"

namespace camlark::test {
namespace {

using platform::testing::ScriptedMediaControl;

// One RunGraph scenario. runs and states are queues of answers the scripted control gives, in
// order, to successive Run calls and state queries. stateCalls is how many state queries RunGraph
// must make.
struct RunCase {
    const char* name;
    std::deque<HRESULT> runs;
    std::deque<HRESULT> states;
    bool running;
    int stateCalls;
    const char16_t* text; // null: no message
};

// The text that closes every "preparing" message. Rows whose state query answers with a code
// lacking its own wording (E_FAIL, E_UNEXPECTED) show only this.
const char16_t* const kPreparing = u"The graph is preparing to run, but some filters have not "
                                   u"completed the transition to a running state.";

// Traced paths: S_OK from the first Run means running with no state query. S_FALSE, then state
// S_OK, then a second Run giving S_OK also means running, with one query. A second S_FALSE gives
// the time-out text, and a failing Run at either point gives the generic run text.
TEST(RunGraphTest, FollowsTheAnswersOfTheGraph) {
    const RunCase cases[] = {
        { "runs at once", { S_OK }, {}, true, 0, nullptr },
        { "runs after waiting", { S_FALSE, S_OK }, { S_OK }, true, 1, nullptr },
        { "cannot cue", { S_FALSE }, { VFW_S_CANT_CUE }, false, 1,
            u"The filter graph is paused, but cannot cue data.  The graph is preparing to run, but "
            u"some "
            u"filters have not completed the transition to a running state." },
        { "still in transition", { S_FALSE }, { VFW_S_STATE_INTERMEDIATE }, false, 1,
            u"The filter graph is still in transition to the indicated state.  The graph is "
            u"preparing "
            u"to run, but some filters have not completed the transition to a running state." },
        { "state fails", { S_FALSE }, { E_FAIL }, false, 1, kPreparing },
        { "state gives another code", { S_FALSE }, { E_UNEXPECTED }, false, 1, kPreparing },
        { "second answer pending", { S_FALSE, S_FALSE }, { S_OK }, false, 1,
            u"Time out. The graph is preparing to run, but some filters have not completed the "
            u"transition to a running state." },
        { "second answer fails", { S_FALSE, E_FAIL }, { S_OK }, false, 1,
            u"The system can not run the filter graph." },
        { "first answer fails", { E_FAIL }, {}, false, 0,
            u"The system can not run the filter graph." },
    };
    platform::testing::StartHeadlessApplication();
    for (const RunCase& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedUser user;
        CCaptureDialog dialog;
        // The scripted control is put straight into m_mediaControl, so RunGraph reads the queued
        // answers instead of a real graph.
        auto* control = new ScriptedMediaControl;
        control->runResults = row.runs;
        control->stateResults = row.states;
        dialog.m_mediaControl = control;
        EXPECT_EQ(dialog.RunGraph(), row.running);
        EXPECT_EQ(control->stateCalls, row.stateCalls);
        // The timeout is only recorded when a state query happened, so it is checked only for
        // those rows; every query must wait 10000 ms.
        if (row.stateCalls > 0) {
            EXPECT_EQ(control->lastTimeoutMs, 10000);
        }
        // Collecting every box text and comparing with an empty vector for null rows checks that
        // no stray message appeared either.
        std::vector<std::u16string> texts;
        for (const auto& box : user.messageBoxes())
            texts.push_back(box.text);
        EXPECT_EQ(texts,
            row.text ? std::vector<std::u16string> { row.text } : std::vector<std::u16string> {});
    }
}

} // namespace
} // namespace camlark::test
