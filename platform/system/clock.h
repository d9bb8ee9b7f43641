// The current time and its local broken-down form. Tests may set the clock through the test seam.
#pragma once

#include <ctime>

// Seconds since the epoch (the test seam's clock when one is set).
time_t CurrentTime();
// The local broken-down time of `when`; false when it cannot be converted.
bool LocalTime(time_t when, struct tm* local);
