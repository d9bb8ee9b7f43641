/*
 * Checks that a clock override replaces the current time until it is cleared, and that local-time
 * conversion follows the TZ variable.
 */
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/system/clock.h"
#include "platform/system/clock_override.h"

namespace {

TEST(Clock, ASetClockStandsInUntilReset) {
    platform::system::SetClockOverride(1'700'000'000);
    EXPECT_EQ(CurrentTime(), 1'700'000'000);
    platform::system::SetClockOverride(std::nullopt);
    // Once the override is cleared, CurrentTime must fall between two readings of the real clock
    // taken around it.
    const time_t before = std::time(nullptr);
    const time_t now = CurrentTime();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));
}

TEST(Clock, LocalTimeFollowsTheTimeZone) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "XST-2", 1); // two hours east of UTC, without daylight saving
    tzset();
    struct tm local { };
    const bool converted = LocalTime(1'234'567'890, &local); // 2009-02-13 23:31:30 UTC
    // TZ is restored and tzset rerun before any assertion. A failing ASSERT returns early and
    // would otherwise leave the changed zone in place for later tests.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_TRUE(converted);
    // Adding two hours to the UTC time gives 2009-02-14 01:31:30. tm_year counts from 1900 (109),
    // and tm_mon counts from 0, so February is 1.
    EXPECT_EQ(local.tm_year, 109);
    EXPECT_EQ(local.tm_mon, 1);
    EXPECT_EQ(local.tm_mday, 14);
    EXPECT_EQ(local.tm_hour, 1);
    EXPECT_EQ(local.tm_min, 31);
    EXPECT_EQ(local.tm_sec, 30);
    // A null output pointer makes the conversion report failure.
    EXPECT_FALSE(LocalTime(0, nullptr));
}

} // namespace
