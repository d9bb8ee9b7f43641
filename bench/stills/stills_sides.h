// The two sides of the stills benchmark. Each, on the camera the options give:
//  - takes --snapshots single snapshots and times each from the command to the closed file;
//  - previews for --baseline-seconds without snapshots, for the CPU the preview alone takes;
//  - writes a snapshot on every tick of a timer at the shortest period (10 ms) until --ticks ticks,
//    noting resident memory after 100 ticks and at the end.
// Files go into --scratch.
#pragma once

#include "bench/support/options.h"

namespace bench {

int RunCamlarkStills(const Options& options);
int RunBareStills(const Options& options);

// The figures both sides report, by key.
namespace stills_keys {
inline constexpr const char* kSnapshotCount = "snapshot_count";
inline constexpr const char* kSnapshotMeanMs = "snapshot_mean_ms";
inline constexpr const char* kSnapshotMedianMs = "snapshot_median_ms";
inline constexpr const char* kSnapshotMaxMs = "snapshot_max_ms";
inline constexpr const char* kSnapshotBytes = "snapshot_file_bytes";
inline constexpr const char* kBaselineSeconds = "baseline_seconds";
inline constexpr const char* kBaselineCpu = "baseline_cpu_seconds";
inline constexpr const char* kIntervalSeconds = "interval_seconds";
inline constexpr const char* kIntervalCpu = "interval_cpu_seconds";
// The X server's CPU over the interval window, with --x11 (NaN without).
inline constexpr const char* kIntervalXServerCpu = "interval_x_server_cpu_seconds";
inline constexpr const char* kTicks = "ticks";
inline constexpr const char* kFilesWritten = "files_written";
inline constexpr const char* kResidentAfter100 = "resident_after_100_kib";
inline constexpr const char* kResidentAtEnd = "resident_at_end_kib";
} // namespace stills_keys

} // namespace bench
