// Ending the program from outside its window: a signal, or the window system destroying the main
// window, ends it as File › Exit does, with the take finished.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/avi_probe.h"
#include "tests/support/camlark_test.h"
#include "tests/support/fault_child_run.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

TEST(SignalsTest, EachEndingSignalEndsTheProgramAsExitDoesAndFinishesTheTake) {
    struct Case {
        const char* name;
        int number;
    } cases[] = { { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT }, { "SIGHUP", SIGHUP } };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FaultChildRun child({ "until-ended" }, { { "QT_QPA_PLATFORM", "offscreen" } });
        fs::path captureFile = child.WaitFor("capture-file", 20000);
        ASSERT_EQ(child.WaitFor("ready", 20000), "yes");
        child.Signal(row.number);
        EXPECT_EQ(child.Finish(20000), 0);
        EXPECT_EQ(child.Values("ended"), std::vector<std::string> { "yes" });
        EXPECT_TRUE(child.Values("message").empty());
        EXPECT_TRUE(IsFinishedAvi(captureFile, 20)); // 1.5 s at 30 frames a second
        fs::remove(captureFile);
        fs::remove(captureFile.parent_path()); // the run's own folder, empty now
    }
}

// An X server of the test's own, for as long as the test runs.
class PrivateXServer {
public:
    PrivateXServer() {
        if (access("/usr/bin/Xvfb", X_OK) != 0)
            return;
        display_ = ":" + std::to_string(90 + getpid() % 500);
        pid_ = fork();
        if (pid_ == 0) {
            execl("/usr/bin/Xvfb", "Xvfb", display_.c_str(), "-nolisten", "tcp", "-screen", "0",
                "800x600x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && !connection_; ++i) {
            usleep(50000);
            xcb_connection_t* connection = xcb_connect(display_.c_str(), nullptr);
            if (xcb_connection_has_error(connection))
                xcb_disconnect(connection);
            else
                connection_ = connection;
        }
    }
    ~PrivateXServer() {
        if (connection_)
            xcb_disconnect(connection_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    xcb_connection_t* connection() const { return connection_; }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
};

TEST(SignalsTest, AMainWindowDestroyedFromOutsideEndsTheProgramAsExitDoes) {
    PrivateXServer server;
    if (!server.connection())
        GTEST_SKIP() << "no X server could be started (Xvfb)";
    // Qt's X11 side leaves a block of the D-Bus library behind at exit; leaks are not what this
    // child is run for.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::string options = std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
    FaultChildRun child({ "until-ended" },
        { { "QT_QPA_PLATFORM", "xcb" }, { "DISPLAY", server.display() },
            { "ASAN_OPTIONS", options } });
    fs::path captureFile = child.WaitFor("capture-file", 20000);
    ASSERT_EQ(child.WaitFor("ready", 20000), "yes");
    auto window = static_cast<xcb_window_t>(std::stoul(child.WaitFor("window", 1000)));
    // What `xdotool windowclose` does.
    xcb_destroy_window(server.connection(), window);
    xcb_flush(server.connection());
    EXPECT_EQ(child.Finish(20000), 0);
    EXPECT_EQ(child.Values("ended"), std::vector<std::string> { "yes" });
    EXPECT_TRUE(IsFinishedAvi(captureFile, 20));
    fs::remove(captureFile);
    fs::remove(captureFile.parent_path()); // the run's own folder, empty now
}

} // namespace
} // namespace camlark::test
