// The two sides of the camera switch benchmark: two cameras of one size, one solid red and one
// solid blue, shown in turn --switches times. Each switch is timed from the moment the new camera
// is chosen to the first painted frame of that camera; resident memory is read after the first
// switch and after the last, once the picture has settled.
#pragma once

#include "bench/support/camera_mode.h"
#include "bench/support/durations.h"
#include "bench/support/options.h"

namespace bench {

int RunCamlarkSwitch(const Options& options);
int RunBareSwitch(const Options& options);

// The two cameras: the mode the options give, in red and in blue.
CameraMode SwitchCamera(const Options& options, int index);
// Reports a side's figures: the switch times, and resident memory after the first and the last.
void ReportSwitchFigures(const Durations& taken, long residentFirst, long residentLast);

namespace switch_keys {
inline constexpr const char* kSwitches = "switches";
inline constexpr const char* kMeanMs = "switch_mean_ms";
inline constexpr const char* kMaxMs = "switch_max_ms";
inline constexpr const char* kMinMs = "switch_min_ms";
inline constexpr const char* kResidentFirst = "resident_after_first_kib";
inline constexpr const char* kResidentLast = "resident_after_last_kib";
} // namespace switch_keys

// How long the picture is left to run after each switch before the next.
inline constexpr int kSettleMs = 300;

} // namespace bench
