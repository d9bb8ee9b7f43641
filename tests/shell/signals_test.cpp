// Ending the program from outside its window: a signal, or the window system destroying the main
// window, ends it as File › Exit does, with the take finished.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing/private_x_server.h"
#include "tests/support/camlark_test.h"
#include "tests/support/fault_child_run.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using platform::testing::PrivateXServer;

TEST(SignalsTest, EachEndingSignalEndsTheProgramAsExitDoesAndFinishesTheTake) {
    struct Case {
        const char* name;
        int number;
    } cases[] = { { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT }, { "SIGHUP", SIGHUP } };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FaultChildRun child({ "until-ended" }, { { "QT_QPA_PLATFORM", "offscreen" } });
        const fs::path take = child.WaitUntilRecording();
        ASSERT_FALSE(take.empty());
        child.Signal(row.number);
        ExpectEndedWithTheTakeFinished(child, take);
        EXPECT_TRUE(child.Values("message").empty());
    }
}

TEST(SignalsTest, AMainWindowDestroyedFromOutsideEndsTheProgramAsExitDoes) {
    PrivateXServer server;
    if (!server.connection())
        GTEST_SKIP() << "no X server could be started (Xvfb)";
    FaultChildRun child({ "until-ended" }, server.ChildEnvironment());
    const fs::path take = child.WaitUntilRecording();
    ASSERT_FALSE(take.empty());
    auto window = static_cast<xcb_window_t>(std::stoul(child.WaitFor("window", 1000)));
    // What `xdotool windowclose` does.
    xcb_destroy_window(server.connection(), window);
    xcb_flush(server.connection());
    ExpectEndedWithTheTakeFinished(child, take);
}

TEST(SignalsTest, TheXServerEndingWhileRecordingFinishesTheTakeBeforeTheProgramEnds) {
    PrivateXServer server;
    if (!server.connection())
        GTEST_SKIP() << "no X server could be started (Xvfb)";
    FaultChildRun child({ "until-ended" }, server.ChildEnvironment());
    const fs::path take = child.WaitUntilRecording();
    ASSERT_FALSE(take.empty());
    server.End();
    // The toolkit itself ends the program when its server is gone; the take is finished first.
    EXPECT_NE(child.Finish(20000), -1) << "the program did not end by itself";
    ExpectTheTakeKept(child, take);
    fs::remove(take);
    fs::remove(take.parent_path());
}

} // namespace
} // namespace camlark::test
