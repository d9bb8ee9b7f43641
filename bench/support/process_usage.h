// What this process has used so far: CPU time, resident memory, and time since it started.
#pragma once

namespace bench {

// User plus system CPU seconds of every thread of this process.
double CpuSeconds();
// Resident memory now, in KiB.
long ResidentKiB();
// The boot clock in seconds: steady, and counting while the machine sleeps.
double BootClockSeconds();
// Seconds since this process was started (read from the kernel's record of its start).
double SecondsSinceProcessStart();
// The boot-clock second at which this process started.
double ProcessStartBootSeconds();

} // namespace bench
