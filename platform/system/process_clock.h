// The boot clock and this process's start on it, for figures measured from the program's start.
#pragma once

namespace platform::system {

// The boot clock in seconds: steady, and counting while the machine sleeps.
double BootClockSeconds();
// The boot-clock second at which this process started (the kernel's record of its start).
double ProcessStartBootSeconds();
// Seconds since this process was started.
double SecondsSinceProcessStart();

} // namespace platform::system
