// The two sides of the format benchmark: one camera switched back and forth between two modes
// (1920x1080 and 1280x720 at 30 fps) --switches times. Camlark switches through Device › Format
// and, for the comparison the goal names, between two cameras of those modes through Device ›
// Select Capture Device; the bare side takes its pipeline down and up again in the other mode.
// Each switch is timed from the confirmation to the first painted frame in the new mode.
#pragma once

#include "bench/support/camera_mode.h"
#include "bench/support/durations.h"
#include "bench/support/options.h"

namespace bench {

int RunCamlarkFormat(const Options& options);
int RunBareFormat(const Options& options);

// Mode 0 (1920x1080) or mode 1 (1280x720) of the camera, in the format the options give.
CameraMode FormatMode(const Options& options, int index);
void ReportDurations(const char* prefix, const Durations& taken);

namespace format_keys {
inline constexpr const char* kFormat = "format";
inline constexpr const char* kDevice = "device";
} // namespace format_keys

} // namespace bench
