// The private X server of tests and benchmarks: servers started at the same time each get a
// display of their own that takes connections, and one that ends leaves the others running.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <vector>

#include "platform/testing/private_x_server.h"

namespace camlark::test {
namespace {

using platform::testing::PrivateXServer;

// Whether a new client can connect to `display` now.
bool TakesConnections(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool connected = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return connected;
}

TEST(PrivateXServerTest, ServersStartedTogetherEachGetADisplayOfTheirOwn) {
    if (access("/usr/bin/Xvfb", X_OK) != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    std::vector<std::unique_ptr<PrivateXServer>> servers;
    for (int i = 0; i < 3; ++i)
        servers.push_back(std::make_unique<PrivateXServer>());
    std::set<std::string> displays;
    for (const auto& server : servers) {
        ASSERT_TRUE(server->running()) << server->failure();
        EXPECT_TRUE(server->failure().empty());
        EXPECT_EQ(server->ChildEnvironment().at("DISPLAY"), server->display());
        EXPECT_TRUE(TakesConnections(server->display())) << server->display();
        displays.insert(server->display());
    }
    EXPECT_EQ(displays.size(), servers.size());

    // Another process may take the display of an ended server at once; its process is gone.
    const pid_t ended = servers[0]->pid();
    servers[0]->End();
    EXPECT_FALSE(servers[0]->running());
    EXPECT_EQ(servers[0]->connection(), nullptr);
    EXPECT_NE(kill(ended, 0), 0);
    EXPECT_TRUE(TakesConnections(servers[1]->display()));
}

TEST(PrivateXServerTest, TheScreenIsTheSizeAsked) {
    if (access("/usr/bin/Xvfb", X_OK) != 0)
        GTEST_SKIP() << "Xvfb is not installed";
    PrivateXServer server("1024x768x24");
    ASSERT_TRUE(server.running()) << server.failure();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(server.connection())).data;
    EXPECT_EQ(screen->width_in_pixels, 1024);
    EXPECT_EQ(screen->height_in_pixels, 768);
    EXPECT_EQ(screen->root_depth, 24);
}

} // namespace
} // namespace camlark::test
