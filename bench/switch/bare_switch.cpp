// The bare switch: the running preview pipeline is taken down and the other camera's built and
// set playing, until its first frame is shown.
#include <chrono>
#include <thread>

#include "bench/support/bare_pipeline.h"
#include "bench/support/bare_rebuilds.h"
#include "bench/support/process_usage.h"
#include "bench/switch/switch_sides.h"

namespace bench {

using namespace switch_keys;

int RunBareSwitch(const Options& options) {
    int switches = options.Integer("--switches", 10);
    StartGStreamer();
    long residentFirst = 0;
    long residentLast = 0;
    Durations taken
        = TimeBareRebuilds([&](int which) { return SwitchCamera(options, which); }, switches,
            [&](int i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
                residentLast = ResidentKiB();
                if (i == 1)
                    residentFirst = residentLast;
            });
    ReportSwitchFigures(taken, residentFirst, residentLast);
    return 0;
}

} // namespace bench
