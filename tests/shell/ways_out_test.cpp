// The ordinary ways out of the program on a real X server: Enter, or Escape once a menu was
// opened and closed, while recording; File › Exit or a signal while Stop's copy shows its
// progress; and the window that must stay up when a camera that was busy or unplugged at
// start-up is chosen later.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/avi_probe.h"
#include "tests/support/camlark_test.h"
#include "tests/support/fault_child_run.h"
#include "tests/support/private_x_server.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;

class WaysOutTest : public CamlarkTest { };

TEST_F(WaysOutTest, EnterOrEscapeAfterAMenuWhileRecordingEndsWithTheTakeFinished) {
    PrivateXServer server;
    if (!server.connection())
        GTEST_SKIP() << "no X server could be started (Xvfb)";
    for (const char* mode : { "then-enter", "then-escape-after-menu" }) {
        SCOPED_TRACE(mode);
        FaultChildRun child({ mode }, server.ChildEnvironment());
        fs::path captureFile = child.WaitFor("capture-file", 20000);
        ASSERT_FALSE(captureFile.empty());
        ExpectEndedWithTheTakeFinished(child, captureFile);
        EXPECT_TRUE(child.Values("message").empty());
    }
}

} // namespace
} // namespace camlark::test
