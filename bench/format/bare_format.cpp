// The bare side: the running preview pipeline is taken down and built again with the camera in
// the other mode, until its first frame is shown; the same for the device switch, which for a bare
// pipeline is the same work.
#include "bench/format/format_sides.h"
#include "bench/support/bare_pipeline.h"
#include "bench/support/bare_rebuilds.h"

namespace bench {

int RunBareFormat(const Options& options) {
    const int switches = options.Integer("--switches", 10);
    StartGStreamer();
    const auto modeOf = [&](int which) { return FormatMode(options, which); };
    ReportDurations(format_keys::kFormat, TimeBareRebuilds(modeOf, switches));
    ReportDurations(format_keys::kDevice, TimeBareRebuilds(modeOf, switches));
    return 0;
}

} // namespace bench
