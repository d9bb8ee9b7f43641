/*
 * Chooses the parent's part or one side from "--side" and runs it with the parsed options.
 */
#include "bench/support/benchmark_main.h"

#include <cstdio>
#include <string>

namespace bench {

int RunBenchmark(int argc, char** argv, const Benchmark& benchmark) {
    Options options(argc, argv);
    if (!options.Has("--side")) {
        benchmark.compare(options);
        return 0;
    }
    std::string side = options.Text("--side", "");
    // An unknown side name and a side the benchmark leaves null both end with status 2.
    SideRun run = side == "camlark" ? benchmark.camlark : side == "bare" ? benchmark.bare : nullptr;
    if (run == nullptr) {
        std::fprintf(stderr, "%s: no side \"%s\"\n", argv[0], side.c_str());
        return 2;
    }
    return run(options);
}

} // namespace bench
