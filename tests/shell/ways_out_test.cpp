// The ordinary ways out of the program on a real X server: Enter, or Escape once a menu was
// opened and closed, while recording; File › Exit or a signal while Stop's copy shows its
// progress; and the window that must stay up when a camera that was busy or unplugged at
// start-up is chosen later.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/testing/private_x_server.h"
#include "tests/support/avi_probe.h"
#include "tests/support/camlark_test.h"
#include "tests/support/fault_child_run.h"
#include "tests/support/x11_screen.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using platform::testing::PrivateXServer;

// Adds nothing to CamlarkTest; the tests use it only to share that fixture's set-up and tear-down.
class WaysOutTest : public CamlarkTest { };

TEST_F(WaysOutTest, EnterOrEscapeAfterAMenuWhileRecordingEndsWithTheTakeFinished) {
    PrivateXServer server;
    if (!server.connection())
        GTEST_SKIP() << "no X server could be started (Xvfb)";
    // Each mode runs in its own child on the same private server. An ASSERT below returns from the
    // whole test, so a failure in the first mode skips the second.
    for (const char* mode : { "then-enter", "then-escape-after-menu" }) {
        SCOPED_TRACE(mode);
        // The server's environment points the child at the private display, so everything it draws
        // lands where this test can look.
        FaultChildRun child({ mode }, server.ChildEnvironment());
        // An empty path means the child never reported a take within the wait, and nothing after
        // it can be checked.
        fs::path take = child.WaitFor("take", 20000);
        ASSERT_FALSE(take.empty());
        ExpectEndedWithTheTakeFinished(child, take);
        // No "message" values means the child reported no message box on the way out.
        EXPECT_TRUE(child.Values("message").empty());
    }
}

TEST_F(WaysOutTest, EndingWhileStopsCopyShowsItsProgressSavesTheTakeAndShowsNoBox) {
    PrivateXServer server;
    if (!server.connection())
        GTEST_SKIP() << "no X server could be started (Xvfb)";
    for (const char* how : { "exit", "sigterm" }) {
        SCOPED_TRACE(how);
        // Each way out gets its own destination, so a file left by the exit run cannot satisfy the
        // SIGTERM run.
        const fs::path saved = folder_ / (std::string(how) + ".avi");
        FaultChildRun child({ "end-while-saving", how, saved.string() }, server.ChildEnvironment());
        fs::path take = child.WaitFor("take", 20000);
        ASSERT_FALSE(take.empty());
        // The way out must be taken only while the copy's progress is on screen; the child reports
        // "yes" once it is.
        EXPECT_EQ(child.WaitFor("progress-shown", 30000), "yes");
        // Both File › Exit and SIGTERM must end the child with exit code 0.
        EXPECT_EQ(child.Finish(30000), 0);
        EXPECT_EQ(child.Values("ended"), std::vector<std::string> { "yes" });
        EXPECT_EQ(child.Values("message"), std::vector<std::string> {});
        EXPECT_TRUE(IsFinishedAvi(saved, 20));
        std::error_code ignored;
        // The error_code overload reports a failure instead of throwing, so a take that is already
        // gone does not fail the test.
        fs::remove(take, ignored);
    }
}

TEST_F(WaysOutTest, ACameraBusyOrUnpluggedAtStartUpAndChosenLaterRunsInAWindowThatStays) {
#ifndef CAMLARK_V4L2_PRELOAD
    // Without the emulator library, a busy or unplugged camera cannot be staged, so the whole test
    // is skipped at compile time.
    GTEST_SKIP() << "the V4L2 emulator is not built";
#else
    PrivateXServer server;
    if (!server.connection())
        GTEST_SKIP() << "no X server could be started (Xvfb)";
    for (const char* how : { "busy", "unplugged" }) {
        SCOPED_TRACE(how);
        std::map<std::string, std::string> environment = server.ChildEnvironment();
        // The map is a copy, so only this child loads the emulator in front of its V4L2 calls.
        environment["LD_PRELOAD"] = CAMLARK_V4L2_PRELOAD;
        FaultChildRun child({ "camera-later", how }, environment);
        const std::string window = child.WaitFor("window", 30000);
        ASSERT_FALSE(window.empty()) << "the program ended before the camera was chosen";
        xcb_connection_t* connection = server.connection();
        const Point inPicture
            = PicturePoint(connection, static_cast<xcb_window_t>(std::stoul(window)));
        EXPECT_TRUE(IsBlue(WaitForColour(connection, inPicture, IsBlue, 2500)));
        EXPECT_EQ(child.Finish(40000), 0);
        EXPECT_EQ(child.Values("ended"), std::vector<std::string> { "yes" });
        // "no" means every scripted step ran before the program ended.
        EXPECT_EQ(child.Values("steps-left"), std::vector<std::string> { "no" })
            << "the program ended before the user did";
        EXPECT_EQ(child.Values("placed"), std::vector<std::string> { "0,0,640,480,topmost,shown" });
    }
#endif
}

} // namespace
} // namespace camlark::test
