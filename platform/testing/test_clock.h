// The clock that CurrentTime() reads, for tests.
#pragma once

#include "platform/testing/seam_only.h"

#include <ctime>

namespace platform::testing {

// CurrentTime() returns `when` until the clock is reset.
void SetClock(time_t when);
void ResetClock();

} // namespace platform::testing
