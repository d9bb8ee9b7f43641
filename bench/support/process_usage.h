// What this process has used so far: CPU time and resident memory. The benchmarks time things on
// the platform's boot clock, which this brings into namespace bench.
#pragma once

#include "platform/system/process_clock.h"

namespace bench {

using platform::system::BootClockSeconds;
using platform::system::ProcessStartBootSeconds;

// User plus system CPU seconds of every thread of this process.
double CpuSeconds();
// The CPU seconds that the live threads of process `pid` have used so far, to the nanosecond from
// the scheduler's count where the kernel keeps it, else in clock ticks; NaN when it cannot be read.
double ProcessCpuSeconds(int pid);
// The CPU seconds the processes of CAMLARK_BENCH_WORKING_PROCESSES (process ids with commas
// between, which a parent sets for a side: the processes that work only for that side) have used
// so far; 0 when it names none, NaN when one cannot be read.
double WorkingProcessesCpuSeconds();
// The same for the first process of that list alone: the producer of the camera's frames, where
// the list names one.
double ProducerCpuSeconds();
// Resident memory now, in KiB.
long ResidentKiB();

} // namespace bench
