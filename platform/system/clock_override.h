// The clock a test may set in place of the system's. Internal to the platform layer; tests reach it
// through platform/testing/test_clock.h.
#pragma once

#include <ctime>
#include <optional>

namespace platform::system {

// While set, CurrentTime() returns `when`; nothing gives back the system clock.
void SetClockOverride(std::optional<time_t> when);

} // namespace platform::system
