/*
 * Sets up and runs Camlark's side: turns a CameraMode into a virtual camera, starts the headless
 * application with the cameras listed, runs the main dialog modally under a scripted user, and
 * reports script failures and message boxes as notes.
 */
#include "bench/support/camlark_run.h"

#include "bench/support/figures.h"
#include "bench/support/source_frames.h"
#include "platform/testing/headless.h"
#include "shell/capture_app.h"

namespace bench {

VirtualCamera CameraOf(const std::string& name, const CameraMode& mode) {
    VirtualCamera camera;
    camera.name = name;
    camera.description = "Benchmark camera " + name;
    camera.width = mode.width;
    camera.height = mode.height;
    camera.fps = mode.fps;
    camera.pattern = mode.pattern;
    camera.format = mode.format;
    return camera;
}

void StartCamlark(std::vector<VirtualCamera> cameras) {
    platform::testing::StartHeadlessApplication();
    StartCountingSourceFrames();
    platform::testing::SetVirtualCameras(std::move(cameras));
    // Reset last, so painted-frame counts start from zero for the run.
    platform::testing::ResetRenderStatistics();
}

bool RunMainDialog(const std::function<void(CCaptureDialog&, ScriptedUser&)>& script) {
    CCaptureApp app;
    ScriptedUser user;
    user.SetWatchdog(120000);
    CCaptureDialog dialog;
    // The script only queues steps here; they run while DoModal is running.
    script(dialog, user);
    app.m_pMainWnd = &dialog;
    dialog.DoModal();
    // Cleared so that the app does not keep a pointer to the dialog after DoModal returns.
    app.m_pMainWnd = nullptr;
    std::string failures;
    for (const std::string& failure : user.failures())
        failures += (failures.empty() ? "" : "; ") + failure;
    // An unfinished script is added as a failure of its own, joined with "; ".
    if (!user.finished())
        failures += (failures.empty() ? "" : "; ") + std::string("the script did not finish");
    if (!failures.empty())
        ReportNote("script_failures", failures);
    int box = 0;
    for (const auto& record : user.messageBoxes())
        ReportNote("message_box_" + std::to_string(++box), CString(record.text).ToUtf8());
    return failures.empty();
}

void WaitForPaints(ScriptedUser& user, long frames, int timeoutMs) {
    user.WaitUntil(
        [frames] { return platform::testing::GetRenderStatistics().framesPainted >= frames; },
        timeoutMs);
}

} // namespace bench
