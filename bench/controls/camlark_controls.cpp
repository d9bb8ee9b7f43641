// Camlark previewing the emulated camera while its brightness is changed through the device
// filter's control set from the window thread, 30 times a second.
#include <linux/videodev2.h>

#include "bench/controls/controls_sides.h"
#include "bench/support/camlark_run.h"
#include "bench/support/figures.h"
#include "bench/support/process_usage.h"
#include "bench/support/source_frames.h"
#include "platform/media/camera_controls.h"

namespace bench {

using platform::testing::GetRenderStatistics;

// Figures are reported even when the dialog run fails, holding zeros for whatever the script did
// not reach; only the exit code shows the failure.
int RunCamlarkControls(const Options& options) {
    const double seconds = options.Number("--seconds", 10);
    StartCamlark({});
    platform::testing::ResetCameras();
    long producedStart = 0;
    long producedEnd = 0;
    long painted = 0;
    long changes = 0;
    long refused = 0;
    double start = 0;
    double end = 0;
    // Got on the window thread in the first step and released in the last; if there is no device
    // filter it stays null and every change counts as refused.
    IAMCameraControlSet* set = nullptr;
    bool ok = RunMainDialog([&](CCaptureDialog& dialog, ScriptedUser& user) {
        WaitForPaints(user, 3);
        // Statistics reset, producedStart and start are taken in one step, so produced and painted
        // counts cover the same window.
        user.Wait(1000).Do([&] {
            if (dialog.m_deviceFilter)
                dialog.m_deviceFilter->QueryInterface(
                    IID_IAMCameraControlSet, reinterpret_cast<void**>(&set));
            platform::testing::ResetRenderStatistics();
            producedStart = SourceFramesSoFar();
            start = BootClockSeconds();
        });
        const int total = static_cast<int>(seconds * kChangesPerSecond);
        for (int i = 0; i < total; ++i) {
            // Each change at its own time from the start, so that late timers do not add up.
            user.WaitUntil(
                    [&, i] { return BootClockSeconds() >= start + double(i) / kChangesPerSecond; },
                    2000)
                .Do([&, i] {
                    // Anything but S_OK counts as refused, and changes counts each attempt, so the
                    // two can be compared.
                    if (!set || set->Set(V4L2_CID_BRIGHTNESS, kBrightnessSteps[i % 2]) != S_OK)
                        ++refused;
                    ++changes;
                });
        }
        // end, producedEnd and painted are read in the same step so they match, and the control
        // set is released only after its last use.
        user.WaitUntil([&] { return BootClockSeconds() >= start + seconds; }, 5000).Do([&] {
            end = BootClockSeconds();
            producedEnd = SourceFramesSoFar();
            painted = GetRenderStatistics().framesPainted;
            SafeRelease(&set);
        });
        user.PressEscape();
    });
    ReportFigure("seconds", end - start);
    ReportFigure("changes", static_cast<double>(changes));
    ReportFigure("refused", static_cast<double>(refused));
    ReportFigure("frames_produced", static_cast<double>(producedEnd - producedStart));
    ReportFigure("frames_painted", static_cast<double>(painted));
    return ok ? 0 : 1;
}

} // namespace bench
