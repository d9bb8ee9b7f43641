/*
 * Answers the current time from the system clock unless a test has stored one through
 * SetClockOverride; the two atomics hold that override.
 */
#include "platform/system/clock.h"

#include <atomic>

#include "platform/system/clock_override.h"

namespace {

std::atomic<bool> clockOverridden { false };
std::atomic<time_t> overriddenTime { 0 };

} // namespace

namespace platform::system {

void SetClockOverride(std::optional<time_t> when) {
    // The time is stored before the flag, so a reader that sees the flag set reads this time
    // rather than a stale one.
    overriddenTime.store(when.value_or(0));
    clockOverridden.store(when.has_value());
}

} // namespace platform::system

time_t CurrentTime() {
    if (clockOverridden.load())
        return overriddenTime.load();
    return std::time(nullptr);
}

bool LocalTime(time_t when, struct tm* local) {
    return local && localtime_r(&when, local) != nullptr;
}
