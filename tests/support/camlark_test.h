// The fixture of application tests: the headless window framework, an application object, the
// virtual cameras a test names, and no faults left behind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/faults.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/virtual_cameras.h"
#include "platform/testing/virtual_microphones.h"
#include "shell/capture_app.h"
#include "shell/capture_dialog.h"
#include "tests/support/temp_folders.h"

namespace camlark::test {

using platform::testing::MessageBoxRecord;
using platform::testing::ScriptedUser;
using platform::testing::VirtualCamera;

// A small live camera of one solid colour (red, green, blue, white, black) or pattern.
VirtualCamera Camera(
    const std::string& name, const std::string& pattern = "red", int width = 160, int height = 120);

class CamlarkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Lists exactly these cameras from now on.
    void UseCameras(std::vector<VirtualCamera> cameras);

    // The texts of the message boxes `user` answered, in order.
    static std::vector<std::u16string> Texts(const ScriptedUser& user);
    // The same texts, each box checked to be ShowError's: owned by the main dialog, captioned with
    // the application's name, one OK button and no icon.
    static std::vector<std::u16string> ErrorTexts(const ScriptedUser& user);
    // MF_ENABLED or MF_GRAYED: the state of menu command `id`.
    static UINT MenuState(CCaptureDialog& dialog, UINT id);
    // The path of the dialog's take; empty before a Start.
    static std::filesystem::path TakeOf(CCaptureDialog& dialog);
    // Checks, inside the loop, that the preview paints again from now on.
    static void ExpectPreviewRuns(ScriptedUser& user, const char* when);
    // A path in this test's own scratch folder, made empty for each test and removed after it.
    std::u16string PathOf(const std::string& name) const;

    std::filesystem::path folder_;
    // The dialog's takes go into a folder of this test's own, removed after it.
    std::filesystem::path takesFolder_;
    std::optional<camlark::test::TmpdirScope> takesTmpdir_;

    CCaptureApp app_;
};

// Runs `dialog` modally with the steps queued on `user`, which must end it; returns its result and
// fails the test when a step could not run.
INT_PTR RunModal(CDialog& dialog, const ScriptedUser& user);

// Waits inside the current loop until the main dialog's renderer has painted `frames` frames.
void WaitForFrames(ScriptedUser& user, long frames = 3);

// The main window's outer size for a picture of width x height: the picture's size with the menu
// bar and the frame around it, the picture scaled to fit the screen's work area when the window
// would be larger.
std::pair<int, int> ShownSize(int width, int height);

// The centre colour (0xRRGGBB) of the frame painted last, or -1.
long PaintedCentreColour();

// Whether two 0xRRGGBB colours differ by little in each channel, as after a trip through YUV.
bool ColoursNear(long colour, long expected);

} // namespace camlark::test
