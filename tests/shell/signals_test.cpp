// Ending the program from outside its window: a signal, or the window system destroying the main
// window, ends it as File › Exit does, with the take finished.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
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

// Breaks every connection of the child's but the toolkit's, which holds `window`: the video sink's.
// Each client has a block of resource ids of its own, the first of them in use from its start
// (Xlib's default graphics context).
void BreakTheVideoSinksConnection(const PrivateXServer& server, uint32_t window) {
    const xcb_setup_t* setup = xcb_get_setup(server.connection());
    const uint32_t block = setup->resource_id_mask + 1;
    for (uint32_t base = block; base < 32 * block; base += block) {
        if (base != setup->resource_id_base && base != (window & ~setup->resource_id_mask))
            xcb_kill_client(server.connection(), base);
    }
    xcb_flush(server.connection());
}

// The toolkit itself ends the program when its server is gone; the take is finished first. The
// video sink's streaming thread may be the first to see the end: then too the take is finished,
// on the window thread, before the program ends.
TEST(SignalsTest, TheXServerEndingWhileRecordingFinishesTheTakeBeforeTheProgramEnds) {
    const struct {
        const char* name;
        std::function<void(PrivateXServer&, uint32_t window)> end;
    } cases[] = {
        { "the X server ends", [](PrivateXServer& server, uint32_t) { server.End(); } },
        { "the video sink's connection breaks first", BreakTheVideoSinksConnection },
    };
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        PrivateXServer server;
        if (!server.connection())
            GTEST_SKIP() << "no X server could be started (Xvfb)";
        FaultChildRun child({ "until-ended" }, server.ChildEnvironment());
        const fs::path take = child.WaitUntilRecording();
        ASSERT_FALSE(take.empty());
        const auto window = static_cast<uint32_t>(std::stoul(child.WaitFor("window", 1000)));
        end(server, window);
        EXPECT_NE(child.Finish(20000), -1) << "the program did not end by itself";
        ExpectTheTakeKept(child, take);
        fs::remove(take);
        fs::remove(take.parent_path());
    }
}

} // namespace
} // namespace camlark::test
