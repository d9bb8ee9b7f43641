// The two sides of the preview benchmark. Each previews the camera given by the options, lets it
// settle for --warm-up seconds after its first painted frame (the program's start-up work, its
// own and the X server's, is over by then), measures --seconds of it and reports the same figures.
#pragma once

#include "bench/support/options.h"

namespace bench {

// The seconds between the first painted frame and the measured window: 1 unless the options say.
double WarmUpSeconds(const Options& options);

int RunCamlarkPreview(const Options& options);
int RunBarePreview(const Options& options);

} // namespace bench
