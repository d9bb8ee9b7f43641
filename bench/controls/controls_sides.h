// The two sides of the controls benchmark: the emulated UVC camera (1280x720 MJPEG at 30 fps)
// previewed for --seconds while its brightness is changed 30 times a second, each change making
// the camera's frames brighter or darker. Camlark changes it through the device filter's control
// set on the window thread, as its panel would; the bare side from a thread of its own through the
// node. Frames dropped: those the camera produced less those painted (goal 0).
#pragma once

#include "bench/support/options.h"

namespace bench {

int RunCamlarkControls(const Options& options);
int RunBareControls(const Options& options);

// Brightness values the changes go through in turn.
inline constexpr long kBrightnessSteps[2] = { 30, -30 };
inline constexpr int kChangesPerSecond = 30;

} // namespace bench
