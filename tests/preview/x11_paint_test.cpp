// The video area on an X server, painted by the window system itself whenever it is exposed: a
// stopped graph (Stop's save dialog up, a failed save on screen, the graph left stopped) keeps its
// last picture when another window covered it and went, and when the main window was unmapped and
// mapped again. And on a scaled desktop (Xft.dpi, QT_SCALE_FACTOR) the picture fills the video
// area, while a snapshot keeps the camera's own size.
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "platform/testing/private_x_server.h"
#include "tests/support/fault_child_run.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using platform::testing::PrivateXServer;

template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A piece of the screen, 0xRRGGBB a pixel, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<long> pixels;
    long At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

xcb_window_t RootOf(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// What the screen shows in `area`; empty when it cannot be read.
Picture Grab(xcb_connection_t* connection, Rect area) {
    Picture picture;
    Reply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, RootOf(connection),
                static_cast<int16_t>(area.x), static_cast<int16_t>(area.y),
                static_cast<uint16_t>(area.width), static_cast<uint16_t>(area.height), ~0u),
            nullptr),
        &std::free);
    const size_t count = size_t(area.width) * size_t(area.height);
    if (!reply || size_t(xcb_get_image_data_length(reply.get())) < count * 4)
        return picture;
    const uint8_t* data = xcb_get_image_data(reply.get());
    picture.width = area.width;
    picture.height = area.height;
    picture.pixels.resize(count);
    for (size_t i = 0; i < count; ++i)
        picture.pixels[i]
            = (long(data[4 * i + 2]) << 16) | (long(data[4 * i + 1]) << 8) | long(data[4 * i]);
    return picture;
}

bool Near(long a, long b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance)
            return false;
    }
    return true;
}

// Whether `shown` is `expected` (nearly every pixel, each channel within a little).
bool SamePicture(const Picture& shown, const Picture& expected) {
    if (shown.pixels.empty() || shown.width != expected.width || shown.height != expected.height)
        return false;
    size_t differing = 0;
    for (size_t i = 0; i < shown.pixels.size(); ++i)
        differing += Near(shown.pixels[i], expected.pixels[i], 24) ? 0 : 1;
    return differing * 1000 <= shown.pixels.size();
}

// How `shown` differs from `expected`, for a failure's message.
std::string Difference(const Picture& shown, const Picture& expected) {
    if (shown.width != expected.width || shown.height != expected.height)
        return "shown " + std::to_string(shown.width) + "x" + std::to_string(shown.height)
            + ", expected " + std::to_string(expected.width) + "x"
            + std::to_string(expected.height);
    size_t differing = 0;
    std::string first;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            if (Near(shown.At(x, y), expected.At(x, y), 24))
                continue;
            if (differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "first at %d,%d: %06lx for %06lx", x, y,
                    shown.At(x, y), expected.At(x, y));
                first = text;
            }
        }
    }
    return std::to_string(differing) + " of " + std::to_string(shown.pixels.size())
        + " pixels differ, " + first;
}

// The window's place on the screen.
Rect PlaceOf(xcb_connection_t* connection, xcb_window_t window) {
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
        &std::free);
    Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection,
            xcb_translate_coordinates(connection, window, RootOf(connection), 0, 0), nullptr),
        &std::free);
    if (!geometry || !origin)
        return {};
    return { origin->dst_x, origin->dst_y, geometry->width, geometry->height };
}

// Every shown window inside `window`, at any depth.
void ShownDescendants(
    xcb_connection_t* connection, xcb_window_t window, std::vector<xcb_window_t>* found) {
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr),
            &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        found->push_back(children[i]);
        ShownDescendants(connection, children[i], found);
    }
}

// The video window: the largest window inside the main window (the client area is the main
// window less its menu bar; the video window has the picture's size and reaches below it).
struct VideoArea {
    Rect window; // the whole video window
    Rect shown; // the part of it inside the main window
};

VideoArea FindVideoArea(xcb_connection_t* connection, xcb_window_t main) {
    std::vector<xcb_window_t> inside;
    ShownDescendants(connection, main, &inside);
    VideoArea area;
    for (xcb_window_t window : inside) {
        Rect place = PlaceOf(connection, window);
        if (place.width * place.height > area.window.width * area.window.height)
            area.window = place;
    }
    const Rect outer = PlaceOf(connection, main);
    area.shown = area.window;
    area.shown.width
        = std::min(area.window.x + area.window.width, outer.x + outer.width) - area.window.x;
    area.shown.height
        = std::min(area.window.y + area.window.height, outer.y + outer.height) - area.window.y;
    return area;
}

std::string DescribeTree(xcb_connection_t* connection, xcb_window_t main) {
    std::vector<xcb_window_t> inside;
    ShownDescendants(connection, main, &inside);
    Rect outer = PlaceOf(connection, main);
    std::string text = "main " + std::to_string(main) + " at " + std::to_string(outer.x) + ","
        + std::to_string(outer.y) + " " + std::to_string(outer.width) + "x"
        + std::to_string(outer.height);
    for (xcb_window_t window : inside) {
        Rect place = PlaceOf(connection, window);
        text += "; " + std::to_string(window) + " " + std::to_string(place.width) + "x"
            + std::to_string(place.height);
    }
    return text;
}

// Polls the screen for up to `milliseconds` until `area` shows `expected`; what it shows last.
Picture WaitForPicture(
    xcb_connection_t* connection, Rect area, const Picture& expected, int milliseconds) {
    Picture shown;
    for (int waited = 0; waited <= milliseconds; waited += 20) {
        shown = Grab(connection, area);
        if (SamePicture(shown, expected))
            break;
        usleep(20000);
    }
    return shown;
}

// A plain white window of this test's own over all of `area`, shown until it is destroyed.
xcb_window_t Cover(xcb_connection_t* connection, Rect area) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_window_t cover = xcb_generate_id(connection);
    const uint32_t values[] = { screen->white_pixel, 1 };
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, cover, screen->root,
        static_cast<int16_t>(area.x), static_cast<int16_t>(area.y),
        static_cast<uint16_t>(area.width), static_cast<uint16_t>(area.height), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, cover);
    xcb_flush(connection);
    return cover;
}

bool AllWhite(const Picture& picture) {
    return !picture.pixels.empty()
        && std::all_of(picture.pixels.begin(), picture.pixels.end(),
            [](long pixel) { return pixel == 0xffffff; });
}

// The paint child on `server`, with its takes and snapshot in a folder of the test's own.
class PaintChild {
public:
    PaintChild(const PrivateXServer& server, const std::string& size,
        const std::map<std::string, std::string>& environment = {}) {
        folder_ = fs::temp_directory_path()
            / ("camlark-paint-" + std::to_string(getpid()) + "-" + std::to_string(++runs_));
        fs::create_directories(folder_);
        auto childEnvironment = server.ChildEnvironment();
        childEnvironment["TMPDIR"] = folder_.string();
        for (const auto& [name, value] : environment)
            childEnvironment[name] = value;
        child_ = std::make_unique<FaultChildRun>(
            std::vector<std::string> { "paint", size, (folder_ / "still.bmp").string() },
            childEnvironment);
    }
    ~PaintChild() {
        child_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    FaultChildRun& run() { return *child_; }
    // Waits up to 30 s until the child says it is in `phase`.
    bool WaitForPhase(const std::string& phase) {
        for (int waited = 0; waited < 30000; waited += 50) {
            const std::vector<std::string> seen = child_->Values("phase");
            if (!seen.empty() && seen.back() == phase)
                return true;
            child_->WaitFor("no such key", 50); // reads what the child printed meanwhile
        }
        return false;
    }
    // Tells the child to go on to its next state.
    void Advance() { child_->Signal(SIGUSR1); }
    // Goes through the states left and checks that the child ended by itself.
    void End() {
        for (int i = 0; i < 5; ++i) {
            Advance();
            usleep(100000);
        }
        EXPECT_EQ(child_->Finish(20000), 0);
    }

private:
    static inline int runs_ = 0;
    fs::path folder_;
    std::unique_ptr<FaultChildRun> child_;
};

// Covers the whole video area with a window of the test's own and takes it away, then unmaps the
// main window and maps it again: each time the area must come back to `expected`.
void ExpectThePictureBackAfterExposes(xcb_connection_t* connection, xcb_window_t main, Rect area,
    const Picture& expected, const std::string& phase) {
    SCOPED_TRACE(phase);
    xcb_window_t cover = Cover(connection, area);
    Picture covered;
    for (int waited = 0; waited < 3000 && !AllWhite(covered); waited += 20) {
        usleep(20000);
        covered = Grab(connection, area);
    }
    ASSERT_TRUE(AllWhite(covered)) << "the cover never showed";
    xcb_destroy_window(connection, cover);
    xcb_flush(connection);
    Picture shown = WaitForPicture(connection, area, expected, 2000);
    EXPECT_TRUE(SamePicture(shown, expected)) << "uncovered: " << Difference(shown, expected);

    xcb_unmap_window(connection, main);
    xcb_flush(connection);
    usleep(200000);
    xcb_map_window(connection, main);
    xcb_flush(connection);
    shown = WaitForPicture(connection, area, expected, 2000);
    EXPECT_TRUE(SamePicture(shown, expected)) << "mapped again: " << Difference(shown, expected);
}

TEST(X11PaintTest, AStoppedGraphKeepsItsPictureWhenUncoveredAndWhenMappedAgain) {
    PrivateXServer server;
    if (!server.connection())
        GTEST_SKIP() << "no X server could be started (Xvfb)";
    xcb_connection_t* connection = server.connection();
    PaintChild child(server, "320x240");
    ASSERT_TRUE(child.WaitForPhase("running"));
    auto main = static_cast<xcb_window_t>(std::stoul(child.run().WaitFor("window", 1000)));
    usleep(300000); // a few frames on screen
    const Rect area = FindVideoArea(connection, main).shown;
    ASSERT_GT(area.width * area.height, 0) << DescribeTree(connection, main);
    const Picture running = Grab(connection, area);
    ASSERT_FALSE(running.pixels.empty());

    ExpectThePictureBackAfterExposes(connection, main, area, running, "running");
    for (const std::string phase : { "save-dialog", "failed-save", "stopped", "failed-start" }) {
        child.Advance();
        ASSERT_TRUE(child.WaitForPhase(phase));
        const Picture shown = WaitForPicture(connection, area, running, 2000);
        EXPECT_TRUE(SamePicture(shown, running))
            << "the stopped graph's picture: " << Difference(shown, running);
        ExpectThePictureBackAfterExposes(connection, main, area, running, phase);
    }
    child.End();
    EXPECT_EQ(child.run().Values("message").size(), 2u); // the failed copy and the failed Start
}

// The desktop's scale, set as the X server's resources (GNOME and KDE on X11) or in Qt's
// environment.
struct Scale {
    const char* name;
    double factor;
    const char* xftDpi; // nullptr: none
    const char* qtScaleFactor; // nullptr: none
};

void SetXftDpi(xcb_connection_t* connection, const std::string& dpi) {
    const std::string resources = "Xft.dpi:\t" + dpi + "\n";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, RootOf(connection),
        XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8, static_cast<uint32_t>(resources.size()),
        resources.data());
    xcb_flush(connection);
}

// Whether the screen's `pixel` at (x, y) of an area that shows `still` scaled by `factor` is the
// still's colour there: each channel within what the still has around that place, since the
// scaler blends neighbouring pixels at the sharp edges of the pattern.
bool ShowsTheStillAt(const QImage& still, double factor, int x, int y, long pixel) {
    const int stillX = int(x / factor);
    const int stillY = int(y / factor);
    for (int shift = 0; shift < 24; shift += 8) {
        int lowest = 255;
        int highest = 0;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int sx = std::clamp(stillX + dx, 0, still.width() - 1);
                const int sy = std::clamp(stillY + dy, 0, still.height() - 1);
                const int channel = int((still.pixel(sx, sy) >> shift) & 0xff);
                lowest = std::min(lowest, channel);
                highest = std::max(highest, channel);
            }
        }
        const int shown = int((pixel >> shift) & 0xff);
        if (shown < lowest - 24 || shown > highest + 24)
            return false;
    }
    return true;
}

TEST(X11PaintTest, OnAScaledDesktopThePictureFillsTheVideoAreaAndASnapshotKeepsTheCameraSize) {
    const Scale scales[] = {
        { "100 %", 1.0, nullptr, nullptr },
        { "Xft.dpi 192", 2.0, "192", nullptr },
        { "QT_SCALE_FACTOR=2", 2.0, nullptr, "2" },
        { "QT_SCALE_FACTOR=1.5", 1.5, nullptr, "1.5" },
    };
    for (const Scale& scale : scales) {
        SCOPED_TRACE(scale.name);
        PrivateXServer server("1600x1200x24");
        if (!server.connection())
            GTEST_SKIP() << "no X server could be started (Xvfb)";
        xcb_connection_t* connection = server.connection();
        if (scale.xftDpi)
            SetXftDpi(connection, scale.xftDpi);
        std::map<std::string, std::string> environment;
        if (scale.qtScaleFactor)
            environment["QT_SCALE_FACTOR"] = scale.qtScaleFactor;
        PaintChild child(server, "640x480", environment);
        ASSERT_TRUE(child.WaitForPhase("running"));
        auto main = static_cast<xcb_window_t>(std::stoul(child.run().WaitFor("window", 1000)));
        const QImage still(QString::fromStdString(child.run().WaitFor("snapshot", 1000)));
        EXPECT_EQ(still.width(), 640);
        EXPECT_EQ(still.height(), 480);
        usleep(300000);

        // The main window and its video window take the picture's size in logical pixels.
        const VideoArea area = FindVideoArea(connection, main);
        EXPECT_EQ(area.window.width, std::lround(640 * scale.factor));
        EXPECT_EQ(area.window.height, std::lround(480 * scale.factor));
        const Picture shown = Grab(connection, area.shown);
        ASSERT_FALSE(shown.pixels.empty());
        int wrong = 0;
        int looked = 0;
        std::string firstWrong;
        for (int row = 0; row <= 16; ++row) {
            for (int column = 0; column <= 16; ++column) {
                const int x = std::min(shown.width - 1, column * (shown.width - 1) / 16);
                const int y = std::min(shown.height - 1, row * (shown.height - 1) / 16);
                ++looked;
                if (ShowsTheStillAt(still, scale.factor, x, y, shown.At(x, y)))
                    continue;
                if (wrong++ == 0)
                    firstWrong = std::to_string(x) + "," + std::to_string(y);
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << looked << " points, first at " << firstWrong;
        child.End();
    }
}

} // namespace
} // namespace camlark::test
