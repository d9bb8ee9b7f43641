// The picture whole and in its own shape on an X server, under a real window manager and without
// one: the video area takes the camera's own size and shows it pixel for pixel, a picture too large
// for the screen is scaled with its shape kept and the whole window stays on the screen, and a
// window the user resizes or maximises shows the picture centred in its shape with black bars.
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cmath>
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
#include "resources/resource.h"
#include "tests/support/fault_child_run.h"

namespace camlark::test {
namespace {

namespace fs = std::filesystem;
using platform::testing::PrivateXServer;

// libxcb hands back every reply as a block allocated with malloc, which the caller must release
// with free. This unique_ptr does that when it leaves scope. It holds null when a request failed,
// so each user checks it before reading.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A rectangle in pixels, given as its top-left corner and its size. right() and bottom() are one
// past the last column and row, so a rectangle 640 wide at x 0 has right() 640.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

// Writes the rectangle the way X geometry is written, width x height + x + y. For example,
// "640x480+0+24" is used in assertion messages.
std::string Describe(const Rect& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x)
        + "+" + std::to_string(r.y);
}

// Takes the root of the first screen that the connection's setup lists. Every position here is
// measured in that root's coordinates.
xcb_window_t RootOf(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The geometry reply gives the size, but its position is relative to the parent, which under a
// reparenting window manager is the frame. The origin is therefore translated to root coordinates
// instead. If either reply is missing, the result is an all-zero Rect.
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
    // dst_x and dst_y are where the window's own (0,0) lies on the root.
    return { origin->dst_x, origin->dst_y, geometry->width, geometry->height };
}

// only_if_exists is 0, so the server creates the atom if it does not know the name yet. NONE comes
// back only when the reply itself fails.
xcb_atom_t AtomOf(xcb_connection_t* connection, const std::string& name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection,
            xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The whole of a top-level `window` on the screen, as its window manager tells the frame it put
// around it (_NET_FRAME_EXTENTS); the window itself without one.
Rect OuterOf(xcb_connection_t* connection, xcb_window_t window) {
    // Starts from the client window's own place on the root and widens it by the frame the manager
    // reports.
    Rect outer = PlaceOf(connection, window);
    Reply<xcb_get_property_reply_t> extents(
        xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, window, AtomOf(connection, "_NET_FRAME_EXTENTS"),
                XCB_ATOM_CARDINAL, 0, 4),
            nullptr),
        &std::free);
    // The property holds four 32-bit CARDINALs (left, right, top, bottom), which is 16 bytes. With
    // no property, or a shorter one, as when no manager runs, the window's own place stands. For
    // example, a place of 800x600+10+30 with extents 1,1,29,1 gives 802x630+9+1.
    if (!extents || xcb_get_property_value_length(extents.get()) < 16)
        return outer;
    const auto* sides = static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));
    return { outer.x - int(sides[0]), outer.y - int(sides[2]),
        outer.width + int(sides[0] + sides[1]), outer.height + int(sides[2] + sides[3]) };
}

// The largest shown window inside `window`: the video area.
Rect VideoAreaOf(xcb_connection_t* connection, xcb_window_t window) {
    // Searches the whole subtree below `window`. A viewable child's own place competes with the
    // largest area found inside it, so a nested video window is found at any depth. The comparison
    // is strict, so among equal areas the first found stays. The result is all zeros when nothing
    // inside is viewable or the query fails.
    Rect largest;
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    if (!tree)
        return largest;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr),
            &std::free);
        // Unmapped children are skipped together with their whole subtree, since only what is on
        // the screen counts.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        for (const Rect& place :
            { PlaceOf(connection, children[i]), VideoAreaOf(connection, children[i]) }) {
            // The comparison is by area, width times height, not by either side alone.
            if (place.width * place.height > largest.width * largest.height)
                largest = place;
        }
    }
    return largest;
}

// What the screen shows in `area`.
QImage Grab(xcb_connection_t* connection, const Rect& area) {
    // Reads from the root window, so it returns what the screen shows over `area`, including
    // anything stacked over the window. The area must be in root coordinates, as PlaceOf and
    // VideoAreaOf give them. A plane mask of all ones takes every bit plane.
    Reply<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, RootOf(connection),
                int16_t(area.x), int16_t(area.y), uint16_t(area.width), uint16_t(area.height), ~0u),
            nullptr),
        &std::free);
    // The check expects four bytes per pixel with rows packed at width*4 bytes. A failed or
    // shorter reply gives a null QImage, which ContentOf reads as all black.
    if (!reply || xcb_get_image_data_length(reply.get()) < area.width * area.height * 4)
        return {};
    // The QImage only wraps the reply's buffer, and the Reply frees that buffer on return. copy()
    // gives the image pixels of its own before that happens. Format_RGB32 ignores the fourth byte
    // of each pixel.
    return QImage(xcb_get_image_data(reply.get()), area.width, area.height, area.width * 4,
        QImage::Format_RGB32)
        .copy();
}

// ImageMagick's root mean square difference of two pictures of one size, from 0 (the same) to 1;
// 1 when it cannot tell.
double Rmse(const fs::path& shown, const fs::path& expected) {
    // ImageMagick's compare writes the metric to standard error, hence 2>&1, in the form "absolute
    // (normalised)", for example "1234.5 (0.0188)". The "null:" output throws away the difference
    // image.
    const std::string command
        = "compare -metric RMSE '" + shown.string() + "' '" + expected.string() + "' null: 2>&1";
    // A failed popen gives 1, the worst score, so a test that expects a small difference fails
    // instead of passing.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 1;
    char text[256] = {};
    // Reads at most 255 bytes and terminates the text itself. That is enough for the two numbers
    // the scan needs.
    const size_t got = std::fread(text, 1, sizeof text - 1, pipe);
    pclose(pipe);
    text[got] = '\0';
    double absolute = 0, normalised = 1;
    // Any other output, such as an error for pictures of different sizes or a missing file, does
    // not scan as two numbers and gives 1.
    if (std::sscanf(text, "%lf (%lf)", &absolute, &normalised) != 2)
        return 1;
    // Only the normalised figure, between 0 and 1, is used, so one threshold serves every picture
    // size.
    return normalised;
}

bool Dark(QRgb pixel) {
    // Each channel must be below 24 of 255, so near-black from scaling still counts as black.
    return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24;
}

// The part of `image` that is not black; all around it is. The smpte pattern has colour at each of
// its edges.
Rect ContentOf(const QImage& image) {
    // Starts from an empty box: left and top lie past the last pixel, right and bottom at -1. The
    // first pixel that is not dark sets all four.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Dark(image.pixel(x, y)))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // right still at -1 means every pixel was dark, or the image was null or empty. The result is
    // then all zeros.
    if (right < 0)
        return {};
    // Turns the inclusive bounds into a size. For example, non-dark columns 80 to 559 give x 80
    // and width 480. The coordinates are within the image, not on the screen.
    return { left, top, right - left + 1, bottom - top + 1 };
}

// The window managers the tests run under; none first.
struct Manager {
    // Used, with each character that is not a letter or digit replaced, as the name of the test
    // instance.
    const char* name;
    std::vector<std::string> command; // empty: none
};

// Every TEST_P runs once for each entry, in this order. The commands are passed as given. A
// manager that does not start makes its tests skip rather than fail.
const Manager kManagers[] = {
    { "no window manager", {} },
    { "openbox", { "openbox", "--sm-disable" } },
    { "metacity", { "metacity", "--compositor=none" } },
};

// Camlark on its own X server under `manager`, showing a camera of `size` ("WxH").
class PictureRun {
public:
    // The constructor does all the start-up. It starts an X server of `screen` at depth 24, sets
    // the optional Xft.dpi resource, starts the window manager, creates a fresh folder, then
    // starts the child and reads its main window's id. A failure before the child starts sets
    // skip_ and returns at once, leaving folder_, child_ and main_ empty for the destructor.
    PictureRun(const std::string& screen, const Manager& manager, const std::string& size,
        const std::string& pattern, const std::vector<std::string>& steps = {},
        const char* xftDpi = nullptr, const fs::path& config = {})
        : server_(screen + "x24") {
        if (!server_.running()) {
            skip_ = "no X server could be started (Xvfb): " + server_.failure();
            return;
        }
        // The Xft.dpi line replaces the root's RESOURCE_MANAGER property before the window manager
        // or the child starts. Both therefore find it from their first connection.
        if (xftDpi) {
            const std::string resources = std::string("Xft.dpi:\t") + xftDpi + "\n";
            xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, RootOf(connection()),
                XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8, uint32_t(resources.size()),
                resources.data());
            // The flush sends the property change to the server now, before any other client
            // connects.
            xcb_flush(connection());
        }
        if (!manager.command.empty() && !server_.StartWindowManager(manager.command)) {
            skip_ = server_.failure();
            return;
        }
        // The pid and a counter shared by every run in the process make the name. Two runs in one
        // process, such as the sizes of one test, therefore get different folders.
        folder_ = fs::temp_directory_path()
            / ("camlark-picture-" + std::to_string(getpid()) + "-" + std::to_string(++runs_));
        fs::create_directories(folder_);
        auto environment = server_.ChildEnvironment();
        // TMPDIR and XDG_CONFIG_HOME point into the new folder, so each run starts with no kept
        // settings. The exception is a given `config`, which lets a later run read what an earlier
        // one kept.
        environment["TMPDIR"] = folder_.string();
        environment["XDG_CONFIG_HOME"] = (config.empty() ? folder_ / "config" : config).string();
        // The arguments are the mode "picture", the camera size, the pattern and the path for the
        // still, then the steps. The child is moved through the steps one SIGUSR1 at a time, as
        // Step does.
        std::vector<std::string> arguments { "picture", size, pattern,
            (folder_ / "still.bmp").string() };
        arguments.insert(arguments.end(), steps.begin(), steps.end());
        child_ = std::make_unique<FaultChildRun>(arguments, environment);
        // The value reported under "window" is the decimal window id. When it is empty, main_
        // stays 0, which every test asserts against before going on.
        const std::string window = child_->WaitFor("window", 30000);
        if (!window.empty())
            main_ = xcb_window_t(std::stoul(window));
    }
    // Sends the signal that Step uses eight times, a tenth of a second apart. It then expects the
    // child to finish with status 0. The folder is removed afterwards, whether or not that held.
    ~PictureRun() {
        if (child_) {
            for (int i = 0; i < 8; ++i) {
                child_->Signal(SIGUSR1);
                usleep(100000);
            }
            EXPECT_EQ(child_->Finish(20000), 0);
        }
        // The error_code form of remove_all reports errors instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        if (!folder_.empty())
            fs::remove_all(folder_, ignored);
    }

    const std::string& skip() const { return skip_; }
    xcb_connection_t* connection() const { return server_.connection(); }
    xcb_window_t main() const { return main_; }
    const fs::path& folder() const { return folder_; }
    // Returns the last value the child reported under "snapshot". Call it only after the child has
    // reported one, since the list may be empty before then.
    std::string LastSnapshot() { return child_->Values("snapshot").back(); }

    // Takes the child's next step and waits until it ran.
    bool Step(const std::string& step) {
        // One signal moves the child on by one step. After it, the reported phases are polled
        // every 50 until 20000 has passed.
        child_->Signal(SIGUSR1);
        for (int waited = 0; waited < 20000; waited += 50) {
            const std::vector<std::string> phases = child_->Values("phase");
            // Two things are needed: the last phase must be `step`, and there must be more phases
            // than already counted. Then a step of a name taken earlier is not matched by its old
            // report. For example, with only "ready" seen, steps_ is 1; phases {ready, snapshot}
            // have size 2, so the call succeeds and steps_ becomes 2.
            if (!phases.empty() && phases.back() == step && phases.size() > steps_)
                return ++steps_, true;
            // Waiting for a key the child never reports serves as a pause of 50 between polls.
            child_->WaitFor("no such key", 50);
        }
        return false;
    }

    // The video area once it has stopped changing (the window manager done with the window).
    Rect SettledVideoArea() {
        // Reads the area every 100 ms until five readings in a row agree in position and size, or
        // about 5 s pass. It returns the last reading even if the area never settled.
        Rect last = VideoAreaOf(connection(), main_);
        for (int same = 0, waited = 0; same < 5 && waited < 5000; waited += 100) {
            usleep(100000);
            const Rect now = VideoAreaOf(connection(), main_);
            // Any change in position or size sets the count of equal readings back to 0.
            same = now.width == last.width && now.height == last.height && now.x == last.x
                    && now.y == last.y
                ? same + 1
                : 0;
            last = now;
        }
        usleep(300000); // frames of the settled size on the screen
        return last;
    }

    // QImage picks the file format from the name's extension. The path is returned even if saving
    // failed, and Rmse then scores such a file as 1.
    fs::path Save(const QImage& image, const std::string& name) const {
        const fs::path path = folder_ / name;
        image.save(QString::fromStdString(path.string()));
        return path;
    }

private:
    // Shared by every PictureRun in the process and only ever increased, for the folder names.
    static inline int runs_ = 0;
    PrivateXServer server_;
    std::string skip_;
    fs::path folder_;
    std::unique_ptr<FaultChildRun> child_;
    xcb_window_t main_ = 0;
    size_t steps_ = 1; // the phase "ready"
};

// Parameterised by Manager, so every TEST_P below runs once for each entry of kManagers.
class PictureWindowTest : public ::testing::TestWithParam<Manager> { };

// The video area is shown whole: inside the main window, below its menu bar.
void ExpectInsideTheWindow(const Rect& area, const PictureRun& run) {
    // Compares against the main window's own place, not its frame. The top must be strictly below
    // the window's top, since the menu bar takes the window's first rows.
    const Rect window = PlaceOf(run.connection(), run.main());
    EXPECT_GE(area.x, window.x) << Describe(area) << " in " << Describe(window);
    EXPECT_GT(area.y, window.y) << Describe(area) << " in " << Describe(window);
    EXPECT_LE(area.right(), window.right()) << Describe(area) << " in " << Describe(window);
    EXPECT_LE(area.bottom(), window.bottom()) << Describe(area) << " in " << Describe(window);
}

TEST_P(PictureWindowTest, TheVideoAreaTakesThePictureSizeAndShowsItPixelForPixel) {
    // Each size gets its own server and child. All three fit on the 2560x1600 screen, so none is
    // scaled.
    for (const char* size : { "640x480", "1280x720", "1920x1080" }) {
        SCOPED_TRACE(size);
        int width = 0, height = 0;
        // Parses "WxH" into the two numbers the area must match.
        std::sscanf(size, "%dx%d", &width, &height);
        PictureRun run("2560x1600", GetParam(), size, "colors"); // a still pattern
        if (!run.skip().empty())
            GTEST_SKIP() << run.skip();
        ASSERT_NE(run.main(), 0u);
        const Rect area = run.SettledVideoArea();
        EXPECT_EQ(area.width, width) << Describe(area);
        EXPECT_EQ(area.height, height) << Describe(area);
        ExpectInsideTheWindow(area, run);
        const Rect outer = OuterOf(run.connection(), run.main());
        // The frame's corner is at the screen's corner.
        EXPECT_EQ(outer.x, 0) << Describe(outer);
        EXPECT_EQ(outer.y, 0) << Describe(outer);
        const fs::path shown = run.Save(Grab(run.connection(), area), "shown.png");
        // Compares the grabbed area with the still the child saved. A normalised RMSE below 0.02
        // allows slight colour differences but not a scaled or shifted picture.
        EXPECT_LT(Rmse(shown, run.LastSnapshot()), 0.02);
    }
}

TEST_P(PictureWindowTest, APictureLargerThanTheScreenKeepsItsShapeAndTheWindowStaysOnTheScreen) {
    // A 1920x1080 camera on a 1280x800 screen is too large both ways.
    PictureRun run("1280x800", GetParam(), "1920x1080", "smpte");
    if (!run.skip().empty())
        GTEST_SKIP() << run.skip();
    ASSERT_NE(run.main(), 0u);
    const Rect area = run.SettledVideoArea();
    ASSERT_GT(area.height, 0);
    EXPECT_LT(area.width, 1920);
    ExpectInsideTheWindow(area, run);
    // The shape must hold within 1%. 1920/1080 is about 1.778, so a width/height between about
    // 1.760 and 1.796 passes, for example 1200x675.
    EXPECT_NEAR(double(area.width) / area.height, 1920.0 / 1080.0, 0.01 * 1920.0 / 1080.0)
        << Describe(area);
    const Rect outer = OuterOf(run.connection(), run.main());
    EXPECT_GE(outer.x, 0) << Describe(outer);
    EXPECT_GE(outer.y, 0) << Describe(outer);
    EXPECT_LE(outer.right(), 1280) << Describe(outer);
    EXPECT_LE(outer.bottom(), 800) << Describe(outer);
    // The content must reach all four edges of the area, so the scaled picture fills the area with
    // no black bars.
    const Rect content = ContentOf(Grab(run.connection(), area));
    EXPECT_EQ(content.width, area.width) << "the picture fills the video area";
    EXPECT_EQ(content.height, area.height);
}

// Asks the window manager to maximise `window`, as its maximise button does.
void Maximise(xcb_connection_t* connection, xcb_window_t window) {
    const auto atom = [connection](const char* name) { return AtomOf(connection, name); };
    // An EWMH _NET_WM_STATE client message addressed to the root. Only a window manager acts on
    // it, so with none running nothing changes.
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_WM_STATE");
    // data32[0] = 1 adds the states. The two maximise states in [1] and [2] are changed together.
    // [3] = 1 marks the request as coming from a normal application.
    message.data.data32[0] = 1; // add
    message.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    message.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    message.data.data32[3] = 1;
    // propagate is 0, with both substructure masks, which is how EWMH requires client messages to
    // the root to be sent.
    xcb_send_event(connection, 0, RootOf(connection),
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// The picture in `area` keeps the camera's shape, centred, with black bars on the sides left
// over.
void ExpectTheShapeKeptIn(xcb_connection_t* connection, const Rect& area, const char* when) {
    SCOPED_TRACE(when);
    // The first frames of the new size may still be on their way.
    Rect content;
    // Grabs again every 100 ms, for up to about 5 s, until the content spans the area's full width
    // or full height.
    for (int waited = 0; waited < 5000; waited += 100) {
        content = ContentOf(Grab(connection, area));
        // Full width or full height is what a picture scaled as large as fits looks like.
        if (content.width == area.width || content.height == area.height)
            break;
        usleep(100000);
    }
    // A null or all-black grab gives height 0, and the assertion stops there rather than dividing
    // by zero.
    ASSERT_GT(content.height, 0) << Describe(area);
    EXPECT_NEAR(double(content.width) / content.height, 1920.0 / 1080.0, 0.01 * 1920.0 / 1080.0)
        << Describe(content) << " in " << Describe(area);
    EXPECT_TRUE(content.width == area.width || content.height == area.height)
        << "the picture is as large as fits: " << Describe(content) << " in " << Describe(area);
    // The left gap must equal the right gap within a pixel. For example, in an area 1000 wide,
    // content 658 wide at x 171 has right() 829, so both gaps are 171.
    EXPECT_LE(std::abs(content.x - (area.width - content.right())), 1)
        << "centred across: " << Describe(content) << " in " << Describe(area);
    // The same check for the gap above and below.
    EXPECT_LE(std::abs(content.y - (area.height - content.bottom())), 1)
        << "centred down: " << Describe(content) << " in " << Describe(area);
}

TEST_P(PictureWindowTest, AResizedOrMaximisedWindowShowsThePictureCentredInItsShape) {
    // The "snapshot" step lets a still be taken after the window has been resized.
    PictureRun run("2560x1600", GetParam(), "1920x1080", "smpte", { "snapshot" });
    if (!run.skip().empty())
        GTEST_SKIP() << run.skip();
    ASSERT_NE(run.main(), 0u);
    // Lets the first placement finish before the resize is asked for.
    run.SettledVideoArea();
    // Asks the server directly for a 1000x400 client window. When a window manager redirects
    // configure requests, the manager grants it.
    const uint32_t size[] = { 1000, 400 };
    xcb_configure_window(
        run.connection(), run.main(), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(run.connection());
    const Rect resized = run.SettledVideoArea();
    // The width is exactly the window's. The height is less than 400 because the menu bar takes
    // part of the window.
    EXPECT_EQ(resized.width, 1000) << Describe(resized);
    EXPECT_LT(resized.height, 400) << "below the menu bar: " << Describe(resized);
    ExpectInsideTheWindow(resized, run);
    ExpectTheShapeKeptIn(run.connection(), resized, "1000x400");

    // Maximising is tried only under a window manager, since with none running nothing answers the
    // message.
    if (!GetParam().command.empty()) {
        Maximise(run.connection(), run.main());
        const Rect maximised = run.SettledVideoArea();
        // Maximised on a 2560-wide screen, the area must be more than 2000 wide.
        EXPECT_GT(maximised.width, 2000) << Describe(maximised);
        ExpectTheShapeKeptIn(run.connection(), maximised, "maximised");
    }
    // The still keeps the camera's own 1920x1080 whatever size the window had.
    ASSERT_TRUE(run.Step("snapshot"));
    const QImage still(QString::fromStdString(run.LastSnapshot()));
    EXPECT_EQ(still.width(), 1920);
    EXPECT_EQ(still.height(), 1080);
}

TEST_P(PictureWindowTest, OnADesktopAtTwiceTheScaleTheVideoAreaHasTwiceThePixels) {
    // An Xft.dpi of "192" is twice the usual 96. A 640x480 camera is then expected to fill
    // 1280x960.
    PictureRun run("2560x1600", GetParam(), "640x480", "smpte", {}, "192");
    if (!run.skip().empty())
        GTEST_SKIP() << run.skip();
    ASSERT_NE(run.main(), 0u);
    const Rect area = run.SettledVideoArea();
    EXPECT_EQ(area.width, 1280) << Describe(area);
    EXPECT_EQ(area.height, 960) << Describe(area);
    ExpectInsideTheWindow(area, run);
}

// The shown top-level window (a client of the window manager) whose title is `title`, or none.
xcb_window_t WindowTitled(
    xcb_connection_t* connection, xcb_window_t window, const std::string& title) {
    // Searches depth first among viewable windows. The first whose WM_NAME equals `title` exactly
    // is returned; otherwise its children are searched. Unmapped windows are skipped along with
    // their subtrees. At most 256 32-bit units of the name are read. An absent name reads as
    // empty.
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr),
            &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        Reply<xcb_get_property_reply_t> name(
            xcb_get_property_reply(connection,
                xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_NAME,
                    XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr),
            &std::free);
        if (name
            && std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                   size_t(xcb_get_property_value_length(name.get())))
                == title)
            return children[i];
        if (xcb_window_t found = WindowTitled(connection, children[i], title))
            return found;
    }
    return XCB_WINDOW_NONE;
}

// Where the window manager's frame of `window` (or the window itself) is in the stacking order
// of the root's children, bottom first; -1 when it is not there.
int StackingPlaceOf(xcb_connection_t* connection, xcb_window_t window) {
    // Climbs the parents until the next parent is the root. Under a reparenting manager this
    // reaches the frame; without one it stays on the window itself.
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr),
            &std::free);
        // With no reply, or a parent of NONE, the result is -1. A parent of NONE means the window
        // is the root itself.
        if (!tree || tree->parent == XCB_WINDOW_NONE)
            return -1;
        if (tree->parent == tree->root)
            break;
        window = tree->parent;
    }
    // QueryTree lists the root's children in stacking order, bottom-most first. A higher index is
    // therefore higher on the screen.
    Reply<xcb_query_tree_reply_t> root(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, RootOf(connection)), nullptr),
        &std::free);
    const xcb_window_t* children = xcb_query_tree_children(root.get());
    for (int i = 0; i < xcb_query_tree_children_length(root.get()); ++i) {
        if (children[i] == window)
            return i;
    }
    return -1;
}

TEST_P(PictureWindowTest, ADialogOpensWholeOverTheWindowThatStaysOnTop) {
    // The run takes two steps: the menu command, then "escape".
    PictureRun run("2560x1600", GetParam(), "1920x1080", "smpte", { "32777", "escape" });
    if (!run.skip().empty())
        GTEST_SKIP() << run.skip();
    ASSERT_NE(run.main(), 0u);
    run.SettledVideoArea();
    ASSERT_TRUE(run.Step("32777")); // Device > Select Capture Device
    xcb_window_t dialog = XCB_WINDOW_NONE;
    // Polls every 100 ms, for up to about 5 s, for a shown window with the dialog's title.
    for (int waited = 0; waited < 5000 && !dialog; waited += 100) {
        usleep(100000);
        dialog = WindowTitled(run.connection(), RootOf(run.connection()), "Select Capture Device");
    }
    ASSERT_NE(dialog, XCB_WINDOW_NONE);
    usleep(500000); // placed and stacked by the window manager
    const Rect outer = OuterOf(run.connection(), dialog);
    const Rect main = OuterOf(run.connection(), run.main());
    // The whole dialog, frame included, must lie on the 2560x1600 screen.
    EXPECT_GE(outer.x, 0) << Describe(outer);
    EXPECT_GE(outer.y, 0) << Describe(outer);
    EXPECT_LE(outer.right(), 2560) << Describe(outer);
    EXPECT_LE(outer.bottom(), 1600) << Describe(outer);
    // Centred over the main window, give or take the frame a window manager adds.
    EXPECT_LE(std::abs((outer.x + outer.width / 2) - (main.x + main.width / 2)), 40)
        << Describe(outer) << " over " << Describe(main);
    EXPECT_LE(std::abs((outer.y + outer.height / 2) - (main.y + main.height / 2)), 40)
        << Describe(outer) << " over " << Describe(main);
    // A larger index in the root's stacking order means the dialog is stacked above the main
    // window.
    EXPECT_GT(
        StackingPlaceOf(run.connection(), dialog), StackingPlaceOf(run.connection(), run.main()))
        << "above the main window";
    // The child must also report the escape step before the run ends.
    ASSERT_TRUE(run.Step("escape"));
}

// Whether a pixel is of the smpte pattern's right-most bar, blue; its left-most is light grey.
bool Blue(QRgb pixel) {
    // Strong blue with little red or green, which the light grey bar at the other edge cannot
    // match.
    return qBlue(pixel) > 150 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

// View › Mirror shows the preview as a mirror does, the pattern's left on the right, but the
// snapshot as the camera sees it; the next run on the same settings shows it mirrored at once.
TEST_P(PictureWindowTest, MirrorFlipsThePreviewButNotTheSnapshotAndIsKeptForTheNextRun) {
    // One settings folder for both runs, so the second reads what the first kept. It is cleared
    // before the first run and removed at the end.
    const fs::path config
        = fs::temp_directory_path() / ("camlark-mirror-config-" + std::to_string(getpid()));
    std::error_code ignored;
    fs::remove_all(config, ignored);
    // The mirror command is taken as a step named by its decimal menu id.
    const std::string mirror = std::to_string(ID_VIEW_MIRROR);
    // The first run chooses Mirror and then takes a snapshot. The second takes only the snapshot
    // and must show the preview mirrored from the kept setting alone.
    for (const bool again : { false, true }) {
        SCOPED_TRACE(again ? "the next run" : "the run that chose it");
        const std::vector<std::string> steps = again
            ? std::vector<std::string> { "snapshot" }
            : std::vector<std::string> { mirror, "snapshot" };
        PictureRun run("2560x1600", GetParam(), "640x480", "smpte", steps, nullptr, config);
        if (!run.skip().empty()) {
            GTEST_SKIP() << run.skip();
        }
        ASSERT_NE(run.main(), 0u);
        run.SettledVideoArea();
        if (!again) {
            ASSERT_TRUE(run.Step(mirror));
        }
        const Rect area = run.SettledVideoArea();
        // At 640 wide the area is the camera's own size, so the grab and the still can be compared
        // pixel for pixel.
        ASSERT_EQ(area.width, 640) << Describe(area);
        const QImage shown = Grab(run.connection(), area);
        ASSERT_TRUE(run.Step("snapshot"));
        const QImage still(QString::fromStdString(run.LastSnapshot()));
        ASSERT_EQ(still.size(), shown.size());
        // Pixels 4 from the left and 5 from the right on row 10 lie inside the first and last
        // bars, clear of the edges.
        EXPECT_FALSE(Blue(still.pixel(4, 10))) << "the snapshot is not mirrored";
        EXPECT_TRUE(Blue(still.pixel(still.width() - 5, 10)));
        EXPECT_TRUE(Blue(shown.pixel(4, 10))) << "the preview is mirrored";
        EXPECT_FALSE(Blue(shown.pixel(shown.width() - 5, 10)));
        // The bars, above the part of the pattern that is noise.
        const QRect bars(0, 0, shown.width(), shown.height() * 3 / 5);
        // Flipping the still left to right must give the preview. The flipped still is converted
        // to RGB32, the format of the grab, before both crops are saved and compared.
        EXPECT_LT(
            Rmse(run.Save(shown.copy(bars), "shown.png"),
                run.Save(
                    still.mirrored(true, false).convertToFormat(QImage::Format_RGB32).copy(bars),
                    "mirrored.png")),
            0.02);
    }
    fs::remove_all(config, ignored);
}

// Test names may hold only letters, digits and underscores. "no window manager" therefore becomes
// "no_window_manager".
INSTANTIATE_TEST_SUITE_P(Managers, PictureWindowTest, ::testing::ValuesIn(kManagers),
    [](const ::testing::TestParamInfo<Manager>& info) {
        std::string name;
        for (char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

} // namespace
} // namespace camlark::test
