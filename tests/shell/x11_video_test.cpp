// The video window on an X server, where the renderer's sink draws into a native child window of
// the main window from its own thread: the camera's picture reaches the screen, comes back after
// another window covered it and after the window was minimised, and the main window destroyed
// from outside still ends the program with the take finished; and the same picture in the main
// window under XWayland, where a compositor draws the windows.
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/testing/private_x_server.h"
#include "tests/support/camlark_test.h"
#include "tests/support/fault_child_run.h"
#include "tests/support/private_xwayland.h"
#include "tests/support/x11_screen.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using platform::testing::PrivateXServer;

// The top-level windows that are shown.
std::vector<xcb_window_t> ShownTopLevels(xcb_connection_t* connection) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    std::vector<xcb_window_t> shown;
    if (!tree)
        return shown;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr),
            &std::free);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            shown.push_back(children[i]);
    }
    return shown;
}

// A plain white window of this test's own over `at`.
xcb_window_t Cover(xcb_connection_t* connection, Point at) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_window_t cover = xcb_generate_id(connection);
    const uint32_t values[] = { screen->white_pixel, 1 };
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, cover, screen->root,
        static_cast<int16_t>(at.x - 20), static_cast<int16_t>(at.y - 20), 40, 40, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, cover);
    xcb_flush(connection);
    return cover;
}

// Destroys the child's main window from outside: the program ends as File › Exit would, with the
// take it was recording finished.
void ExpectTheEndWhenTheWindowIsDestroyed(
    FaultChildRun& child, xcb_connection_t* connection, xcb_window_t window, const fs::path& take) {
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    ExpectEndedWithTheTakeFinished(child, take);
}

TEST(X11VideoTest, ThePictureReachesTheScreenAndComesBackAfterCoveringAndMinimising) {
    PrivateXServer server;
    if (!server.connection())
        GTEST_SKIP() << "no X server could be started (Xvfb)";
    FaultChildRun child({ "until-ended" }, server.ChildEnvironment());
    const fs::path take = child.WaitUntilRecording();
    ASSERT_FALSE(take.empty());
    auto window = static_cast<xcb_window_t>(std::stoul(child.WaitFor("window", 1000)));
    xcb_connection_t* connection = server.connection();
    const Point centre = PicturePoint(connection, window);

    EXPECT_TRUE(IsBlue(WaitForColour(connection, centre, IsBlue, 3000)));
    EXPECT_EQ(ShownTopLevels(connection), std::vector<xcb_window_t> { window });
    xcb_window_t cover = Cover(connection, centre);
    EXPECT_EQ(WaitForColour(
                  connection, centre, [](long c) { return c == 0xffffff; }, 3000),
        0xffffff);
    xcb_destroy_window(connection, cover);
    xcb_flush(connection);
    EXPECT_TRUE(IsBlue(WaitForColour(connection, centre, IsBlue, 3000)));

    // Minimised and restored, as a window manager does it: unmapped, then mapped again.
    const auto notBlue = [](long c) { return c >= 0 && !IsBlue(c); };
    xcb_unmap_window(connection, window);
    xcb_flush(connection);
    EXPECT_TRUE(notBlue(WaitForColour(connection, centre, notBlue, 3000)));
    xcb_map_window(connection, window);
    xcb_flush(connection);
    EXPECT_TRUE(IsBlue(WaitForColour(connection, centre, IsBlue, 3000)));

    // The video window goes with the main window while the sink still draws into it.
    ExpectTheEndWhenTheWindowIsDestroyed(child, connection, window, take);
}

// The compositor keeps each window's picture, so covering shows nothing here; the picture must
// reach the main window, and the program must end as on X11 when the window is destroyed. The
// window manager frames the window: the window's outer frame takes the picture's size, so its
// client area is smaller than a 640x480 picture, and the point read lies well inside both.
TEST(X11VideoTest, ThePictureReachesTheMainWindowUnderXWayland) {
    PrivateXWayland server;
    if (!server.connection())
        GTEST_SKIP() << "no XWayland server could be started (weston, Xwayland)";
    FaultChildRun child({ "until-ended", "640x480" }, server.ChildEnvironment());
    const fs::path take = child.WaitUntilRecording();
    ASSERT_FALSE(take.empty());
    auto window = static_cast<xcb_window_t>(std::stoul(child.WaitFor("window", 1000)));
    xcb_connection_t* connection = server.connection();

    EXPECT_TRUE(IsBlue(WaitForColour(connection, Point { 120, 120 }, IsBlue, 5000, window)));
    ExpectTheEndWhenTheWindowIsDestroyed(child, connection, window, take);
}

} // namespace
} // namespace camlark::test
