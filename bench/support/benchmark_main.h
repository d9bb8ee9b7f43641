// The main of every benchmark program. Run with "--side camlark" or "--side bare" it measures that
// side in this process and prints its figures; run plainly it is the parent, which starts the
// sides as children of its own executable (see sides.h) and prints the comparison.
#pragma once

#include "bench/support/options.h"

namespace bench {

// One side measured in this process: prints its figures and returns the process's exit status.
using SideRun = int (*)(const Options& options);

// A benchmark's sides, and the parent's part: it runs the sides it needs and prints their tables.
// A benchmark whose other side is not a child of its own (bench_copy times cp) has no bare side.
struct Benchmark {
    SideRun camlark = nullptr;
    SideRun bare = nullptr;
    void (*compare)(const Options& options) = nullptr;
};

// Runs the side "--side" names, or the parent's part without one; returns the exit status: the
// side's, 0 for the parent, 2 for a side the benchmark does not have.
int RunBenchmark(int argc, char** argv, const Benchmark& benchmark);

} // namespace bench
