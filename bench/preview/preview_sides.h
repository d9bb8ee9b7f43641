// The two sides of the preview benchmark. Each previews the camera given by the options for
// --seconds after its first painted frame and reports the same figures.
#pragma once

#include "bench/support/options.h"

namespace bench {

int RunCamlarkPreview(const Options& options);
int RunBarePreview(const Options& options);

} // namespace bench
