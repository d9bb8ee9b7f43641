// Camlark switching cameras through Device › Select Capture Device: open it, pick the other
// camera's entry and confirm with OK (the command the OK button sends), then wait for its picture.
#include "bench/support/camlark_run.h"
#include "bench/support/durations.h"
#include "bench/support/figures.h"
#include "bench/support/process_usage.h"
#include "bench/switch/paint_watch.h"
#include "bench/switch/switch_sides.h"
#include "resources/resource.h"

namespace bench {

using namespace switch_keys;

namespace {

// The centre colours, as 0xRRGGBB, of camera 0 (red) and camera 1 (blue), indexed the same way as
// SwitchCamera.
constexpr long kColours[2] = { 0xFF0000, 0x0000FF };

} // namespace

int RunCamlarkSwitch(const Options& options) {
    int switches = options.Integer("--switches", 10);
    StartCamlark({ CameraOf("Camera A", SwitchCamera(options, 0)),
        CameraOf("Camera B", SwitchCamera(options, 1)) });

    PaintWatch watch;
    Durations taken;
    double confirmed = 0;
    long residentFirst = 0;
    long residentLast = 0;
    bool ok = RunMainDialog([&](CCaptureDialog&, ScriptedUser& user) {
        WaitForPaints(user, 3);
        for (int i = 1; i <= switches; ++i) {
            // The first switch picks entry 1, the next picks entry 0, and so on in alternation (i
            // = 1 gives 1, i = 2 gives 0).
            int next = i % 2;
            user.Command(ID_DEVICE_SELECT)
                .SelectListItem(IDD_SELECT_DEVICE, IDC_DEVICE_LIST, next)
                .Do([&, next] {
                    // Expect comes before the timestamp and the OK. This clears the previous
                    // sighting, so the WaitUntil below waits only for the new camera's colour, and
                    // no frame painted after the OK can be missed.
                    watch.Expect(kColours[next]);
                    confirmed = BootClockSeconds();
                    ScriptedUser::ActiveWindow()->SendMessage(WM_COMMAND, IDOK);
                })
                .WaitUntil([&] { return watch.seenAt() >= 0; }, 30000)
                .Do([&] { taken.Add((watch.seenAt() - confirmed) * 1000); })
                .Wait(kSettleMs)
                .Do([&, i] {
                    // Memory is read only after the picture has run for kSettleMs. The first
                    // switch's reading is also kept as the baseline.
                    residentLast = ResidentKiB();
                    if (i == 1)
                        residentFirst = residentLast;
                });
        }
        user.PressEscape();
    });

    ReportSwitchFigures(taken, residentFirst, residentLast);
    return ok ? 0 : 1;
}

} // namespace bench
