// Camlark changing the camera's mode through Device › Format (pick the other mode, confirm with
// OK), and, to compare, switching between two cameras of those modes through Device › Select
// Capture Device; each timed to the first frame painted in the new size.
#include "bench/format/format_sides.h"
#include "bench/support/camlark_run.h"
#include "bench/support/figures.h"
#include "bench/support/process_usage.h"
#include "platform/testing/virtual_cameras.h"
#include "resources/resource.h"

namespace bench {
namespace {

std::string ModeEntry(const CameraMode& mode) {
    const std::string format = mode.format == "MJPEG" ? "MJPG"
        : mode.format == "YUY2"                       ? "YUYV"
                                                      : mode.format;
    return format + ":" + std::to_string(mode.width) + "x" + std::to_string(mode.height) + "@"
        + std::to_string(mode.fps);
}

// Confirms the open dialog with OK, then waits for the first frame painted once the picture has
// `width`, and adds the time taken.
void TimeSwitch(ScriptedUser& user, CCaptureDialog& dialog, int width, Durations& taken) {
    auto confirmed = std::make_shared<double>(0);
    auto paintedBefore = std::make_shared<long>(0);
    user.Do([confirmed] {
            *confirmed = BootClockSeconds();
            ScriptedUser::ActiveWindow()->SendMessage(WM_COMMAND, IDOK);
        })
        .WaitUntil([&dialog, width] { return dialog.m_videoWidth == width; }, 30000)
        .Do([paintedBefore] {
            *paintedBefore = platform::testing::GetRenderStatistics().framesPainted;
        })
        .WaitUntil(
            [paintedBefore] {
                return platform::testing::GetRenderStatistics().framesPainted > *paintedBefore;
            },
            30000)
        .Do([confirmed, &taken] { taken.Add((BootClockSeconds() - *confirmed) * 1000); })
        .Wait(300);
}

} // namespace

int RunCamlarkFormat(const Options& options) {
    const int switches = options.Integer("--switches", 10);
    const CameraMode large = FormatMode(options, 0);
    const CameraMode small = FormatMode(options, 1);
    VirtualCamera modes = CameraOf("Camera A", large);
    modes.modes = ModeEntry(large) + "," + ModeEntry(small);
    StartCamlark({ modes, CameraOf("Camera B", small) });

    Durations format;
    Durations device;
    bool ok = RunMainDialog([&](CCaptureDialog& dialog, ScriptedUser& user) {
        WaitForPaints(user, 3);
        for (int i = 1; i <= switches; ++i) {
            const int next = i % 2;
            user.Command(ID_DEVICE_FORMAT).SelectListItem(IDD_FORMAT, IDC_FORMAT_LIST, next);
            TimeSwitch(user, dialog, next == 0 ? large.width : small.width, format);
        }
        // Back in the large mode when the count is even; the cameras then alternate from there.
        for (int i = 1; i <= switches; ++i) {
            const int next = i % 2;
            user.Command(ID_DEVICE_SELECT).SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, next);
            TimeSwitch(user, dialog, next == 0 ? large.width : small.width, device);
        }
        user.PressEscape();
    });
    ReportDurations(format_keys::kFormat, format);
    ReportDurations(format_keys::kDevice, device);
    return ok ? 0 : 1;
}

} // namespace bench
