/*
 * Gives each application test its own state in a fixed order: a scratch folder and a takes folder,
 * kept settings redirected into the latter, the headless application started, and faults, cameras,
 * microphones and render counters reset. TearDown removes both folders and resets faults, cameras
 * and microphones. The helpers read what a ScriptedUser recorded, the dialog's menu and take, and
 * the renderer's statistics, which WaitForFrames and ExpectPreviewRuns poll from inside the
 * dialog's loop. ShownSize and ColoursNear give the window size and the colour tolerance tests
 * compare against.
 */
#include "tests/support/camlark_test.h"

#include <unistd.h>

#include "platform/com/com.h"
#include "platform/testing/headless.h"
#include "preview/picture_place.h"
#include "resources/resource.h"

namespace camlark::test {

VirtualCamera Camera(const std::string& name, const std::string& pattern, int width, int height) {
    VirtualCamera camera;
    camera.name = name;
    camera.description = "Test camera " + name;
    camera.pattern = pattern;
    camera.width = width;
    camera.height = height;
    return camera;
}

void CamlarkTest::SetUp() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name and the process id keep folders apart across tests and across parallel
    // processes; for example, test Start in process 4242 uses camlark-Start-4242 under the temp
    // directory.
    folder_ = std::filesystem::temp_directory_path()
        / ("camlark-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // The takes folder sits beside the scratch folder, not inside it, named as the scratch folder
    // plus -tmp.
    takesFolder_ = folder_.string() + "-tmp";
    std::filesystem::remove_all(takesFolder_);
    std::filesystem::create_directories(takesFolder_);
    takesTmpdir_.emplace(takesFolder_.c_str());
    // Kept camera settings go into this test's own folder, never the user's.
    setenv("XDG_CONFIG_HOME", (takesFolder_ / "config").c_str(), 1);
    platform::testing::StartHeadlessApplication();
    platform::testing::ClearFaults();
    platform::testing::SetVirtualCameras({});
    // No microphone unless a test gives one: the machine's would make its takes differ.
    platform::testing::SetVirtualMicrophones({});
    platform::testing::ResetRenderStatistics();
    platform::testing::ResetTimesDefaultProcessed();
}

void CamlarkTest::TearDown() {
    std::filesystem::remove_all(folder_);
    // The TmpdirScope on the takes folder ends before that folder is removed.
    takesTmpdir_.reset();
    std::filesystem::remove_all(takesFolder_);
    platform::testing::ClearFaults();
    platform::testing::ResetCameras();
    platform::testing::ResetMicrophones();
    // Uninitializes repeatedly until CoIsInitialized reports nothing left, so COM initialized
    // several times during a test does not carry over.
    while (CoIsInitialized())
        CoUninitialize();
}

void CamlarkTest::UseCameras(std::vector<VirtualCamera> cameras) {
    platform::testing::SetVirtualCameras(std::move(cameras));
}

std::vector<std::u16string> CamlarkTest::Texts(const ScriptedUser& user) {
    std::vector<std::u16string> texts;
    for (const MessageBoxRecord& box : user.messageBoxes())
        texts.push_back(box.text);
    return texts;
}

std::vector<std::u16string> CamlarkTest::ErrorTexts(const ScriptedUser& user) {
    // Each box's checks run under a trace of its text, so a failure names the box; the texts are
    // returned even when a check fails.
    for (const MessageBoxRecord& box : user.messageBoxes()) {
        SCOPED_TRACE(CString(box.text).ToUtf8());
        EXPECT_NE(box.owner, nullptr);
        EXPECT_EQ(box.owner, box.mainWindow);
        EXPECT_EQ(box.caption, u"Camlark");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    }
    return Texts(user);
}

UINT CamlarkTest::MenuState(CCaptureDialog& dialog, UINT id) {
    return dialog.GetMenu()->GetMenuState(id, MF_BYCOMMAND);
}

std::filesystem::path CamlarkTest::TakeOf(CCaptureDialog& dialog) {
    return dialog.m_captureFile.Path().ToUtf8();
}

void CamlarkTest::ExpectPreviewRuns(ScriptedUser& user, const char* when) {
    // The counter is reset inside the loop, so only frames painted after this point count toward
    // the three that must follow.
    user.Do([] { platform::testing::ResetRenderStatistics(); });
    WaitForFrames(user);
    user.Do(
        [when] { EXPECT_GE(platform::testing::GetRenderStatistics().framesPainted, 3) << when; });
}

std::u16string CamlarkTest::PathOf(const std::string& name) const {
    return CString::FromUtf8((folder_ / name).string()).str();
}

INT_PTR RunModal(CDialog& dialog, const ScriptedUser& user) {
    INT_PTR result = dialog.DoModal();
    // Failed scripted steps are reported only after DoModal returns; a user whose queued steps did
    // not all run fails the test as well.
    for (const std::string& failure : user.failures())
        ADD_FAILURE() << "scripted step: " << failure;
    EXPECT_TRUE(user.finished());
    return result;
}

void WaitForFrames(ScriptedUser& user, long frames) {
    // framesPainted counts from the last ResetRenderStatistics, so callers reset first when they
    // want frames painted from now on.
    user.WaitUntil(
        [frames] { return platform::testing::GetRenderStatistics().framesPainted >= frames; },
        10000);
}

std::pair<int, int> ShownSize(int width, int height) {
    RECT area { 0, 0, 0, 0 };
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    // Only the outer window rectangle of PlacePicture's result is kept, computed from the work
    // area and the capture dialog's decoration.
    const RECT place = PlacePicture(
        width, height, platform::testing::DecorationOfDialog(IDD_CAPTURE_DIALOG), area)
                           .window;
    return { int(place.right - place.left), int(place.bottom - place.top) };
}

long PaintedCentreColour() {
    return platform::testing::GetRenderStatistics().centreColour;
}

bool ColoursNear(long colour, long expected) {
    // The -1 that PaintedCentreColour gives when nothing was painted is never near any colour.
    if (colour < 0)
        return false;
    // Each of the three bytes may differ by at most 24 either way; for example, 0xFF0000 against
    // 0xE80A00 differs by 23 and 10, so they count as near.
    for (int shift : { 0, 8, 16 }) {
        long difference = ((colour >> shift) & 0xFF) - ((expected >> shift) & 0xFF);
        if (difference > 24 || difference < -24)
            return false;
    }
    return true;
}

} // namespace camlark::test
