// The frame path on an X server, where the renderer's sink draws each frame from its streaming
// thread: no frame is read on its way to the sink (no copy into the sink's memory, no look at its
// pixels for the figures) unless the test seam asks for the renderers' figures.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/private_x_server.h"
#include "tests/support/fault_child_run.h"

namespace camlark::test {
namespace {

using platform::testing::PrivateXServer;

TEST(FramePathTest, NoFrameIsReadUntilTheSeamAsksForTheFigures) {
    PrivateXServer server;
    if (!server.connection())
        GTEST_SKIP() << "no X server could be started (Xvfb)";
    FaultChildRun child({ "frame-maps" }, server.ChildEnvironment());
    const std::string drawn = child.WaitFor("drawn", 30000);
    ASSERT_FALSE(drawn.empty()) << child.ErrorOutput();
    EXPECT_GE(std::stoi(drawn), 30);
    EXPECT_EQ(child.WaitFor("maps-unasked", 1000), "0");
    // Asked, the seam's probe reads each painted frame's centre: the count sees those reads.
    const std::string asked = child.WaitFor("maps-asked", 20000);
    ASSERT_FALSE(asked.empty());
    EXPECT_GE(std::stoi(asked), 3);
    // Red through YUY2 comes back within a few steps of pure red.
    const long centre = std::stol(child.WaitFor("centre", 1000), nullptr, 16);
    EXPECT_GE((centre >> 16) & 0xFF, 240);
    EXPECT_LE((centre >> 8) & 0xFF, 12);
    EXPECT_LE(centre & 0xFF, 12);
    EXPECT_EQ(child.Finish(20000), 0);
}

} // namespace
} // namespace camlark::test
