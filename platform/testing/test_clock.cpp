/*
 * Lets a test pin the time that CurrentTime() reports, and release it again, by setting or
 * clearing the system layer's clock override.
 */
#include "platform/testing/test_clock.h"

#include "platform/system/clock_override.h"

namespace platform::testing {

void SetClock(time_t when) {
    platform::system::SetClockOverride(when);
}

void ResetClock() {
    platform::system::SetClockOverride(std::nullopt);
}

} // namespace platform::testing
