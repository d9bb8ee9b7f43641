// Camlark on cameras that PipeWire offers: a PipeWire of the test's own, with camera nodes that
// gst-launch-1.0 provides, listed beside the V4L2 cameras, previewed, shot, recorded and shared
// with another program.
#include <QImage>

#include <signal.h>

#include <cstdlib>

#include "platform/testing/v4l2_emulator/emulated_cameras.h"
#include "resources/resource.h"
#include "tests/support/avi_probe.h"
#include "tests/support/camlark_test.h"
#include "tests/support/private_pipewire.h"

namespace camlark::test {
namespace {

PipeWireCameraNode Node(const std::string& name, const std::string& description,
    const std::string& pattern = "smpte", int width = 1280, int height = 720) {
    PipeWireCameraNode node;
    node.name = name;
    node.description = description;
    node.pattern = pattern;
    node.width = width;
    node.height = height;
    return node;
}

class PipeWireCameraTest : public CamlarkTest {
protected:
    void SetUp() override {
        CamlarkTest::SetUp();
        // The machine's cameras: here only PipeWire's (and the emulated V4L2 ones where a test
        // makes them).
        platform::testing::ResetCameras();
        unsetenv("CAMLARK_VIRTUAL_CAMERAS");
        unsetenv("CAMLARK_CAMERA_PATH");
        pipewire_.emplace();
        if (!pipewire_->running())
            GTEST_SKIP() << pipewire_->failure();
    }
    void TearDown() override {
        pipewire_.reset();
        CamlarkTest::TearDown();
    }

    static std::vector<std::u16string> Listed() {
        return platform::testing::ListBoxItems(
            ScriptedUser::ActiveWindow()->m_hWnd, IDC_DEVICE_LIST);
    }

    std::optional<PrivatePipeWire> pipewire_;
};

TEST_F(PipeWireCameraTest, ListsTheCameraNodesByDescriptionAndFollowsNodesThatComeAndGo) {
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam1", "Test Camera")));
    ASSERT_TRUE(pipewire_->AddCamera(Node("cam2", "Second Camera", "ball", 640, 480)));
    ScriptedUser user;
    CCaptureDialog dialog;
    std::vector<std::u16string> opened;
    std::vector<std::u16string> added;
    std::vector<std::u16string> removed;
    bool addedThird = false;
    bool removedFirst = false;
    user.Command(ID_DEVICE_SELECT)
        .Do([&] {
            opened = Listed();
            addedThird = pipewire_->AddCamera(Node("cam3", "Third Camera", "snow", 320, 240));
        })
        .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
        .Do([&] {
            added = Listed();
            removedFirst = pipewire_->RemoveCamera("cam2");
        })
        .Click(IDD_SELECT_DEVICE, IDC_REFRESH_DEVICES)
        .Do([&] { removed = Listed(); })
        .Click(IDD_SELECT_DEVICE, IDCANCEL)
        .PressEscape();
    RunModal(dialog, user);
    ASSERT_TRUE(addedThird);
    ASSERT_TRUE(removedFirst);
    EXPECT_EQ(opened, (std::vector<std::u16string> { u"Test Camera", u"Second Camera" }));
    EXPECT_EQ(
        added, (std::vector<std::u16string> { u"Test Camera", u"Second Camera", u"Third Camera" }));
    EXPECT_EQ(removed, (std::vector<std::u16string> { u"Test Camera", u"Third Camera" }));
    EXPECT_TRUE(user.messageBoxes().empty());
}

} // namespace
} // namespace camlark::test
