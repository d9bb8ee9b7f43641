// bench_copy: Capture › Stop with a large take, saved on the take's own file system (where it is
// moved) and on another one (where it is copied off the window's thread), against cp of the same
// bytes, which is the work the copy did before and does still across file systems.
//
//   bench_copy [--megabytes N] [--other-folder PATH]
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "bench/copy/copy_sides.h"
#include "bench/support/benchmark_main.h"
#include "bench/support/sides.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using namespace copy_keys;

struct Target {
    std::string label;
    std::string folder;
};

// Times cp (never a clone) of `source` to a new file in `folder`; the copy is removed afterwards.
ChildRun TimeCp(const std::string& source, const std::string& folder) {
    const std::string target = (fs::path(folder) / "cp-copy.avi").string();
    sync();
    ChildRun run = RunChild({ "/bin/cp", "--reflink=never", "--", source, target }, {}, 900);
    std::error_code ignored;
    fs::remove(target, ignored);
    return run;
}

bool SameFileSystem(const std::string& a, const std::string& b) {
    struct stat first {
    }, second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0
        && first.st_dev == second.st_dev;
}

// Runs Camlark's Stop into `target`, then cp of the same bytes from the take's file system to the
// target's, and prints both.
void CompareOne(const Options& options, const std::string& scratch, const Target& target) {
    std::vector<std::string> extra = { "--target-folder", target.folder };
    for (const char* key : { "--megabytes" })
        if (!options.Text(key, "").empty())
            extra.insert(extra.end(), { key, options.Text(key, "") });
    const ChildRun camlark = RunOneSide("camlark", options, extra, 1800, { "TMPDIR=" + scratch });
    const std::string saved = camlark.Note(kSavedFile);
    ChildRun cp;
    std::error_code ignored;
    if (!saved.empty() && fs::exists(saved)) {
        // The bytes start where the take lay, on the scratch folder's file system.
        std::string source = saved;
        if (!SameFileSystem(saved, scratch)) {
            source = (fs::path(scratch) / "source.avi").string();
            fs::copy_file(saved, source, fs::copy_options::overwrite_existing, ignored);
            fs::remove(saved, ignored);
        }
        cp = TimeCp(source, target.folder);
        fs::remove(source, ignored);
    } else {
        cp.failure = "no saved file";
    }
    const double mib = camlark.Figure(kTakeBytes) / (1 << 20);
    ComparisonTable table("Capture > Stop with a " + Formatted(mib, 0) + " MiB take, saved "
        + target.label + ", against cp --reflink=never of the same bytes");
    table.Compare(
        "time to the menu being usable again (s)", camlark.Figure(kStopSeconds), cp.wallSeconds, 3);
    table.Single("longest pause between the window's paints (ms)", camlark.Figure(kLongestPauseMs),
        1, "< 100");
    table.Single("paints during Stop", camlark.Figure(kPaintsDuringStop), 0);
    table.Fact("cp's CPU (s)", Formatted(cp.cpuSeconds(), 3));
    if (!cp.ok())
        table.Fact("cp failed", cp.failure);
    PrintComparison(table, { camlark, cp });
}

// Camlark's Stop saved on the take's own file system and on another, each against cp.
void CompareCopies(const Options& options) {
    ScratchFolder scratch("copy");
    const std::string other = options.Text("--other-folder", "/dev/shm");
    const std::string otherFolder
        = (fs::path(other) / ("camlark-bench-copy-" + std::to_string(getpid()))).string();
    fs::create_directories(otherFolder);
    std::printf("bench_copy: takes in %s, saved there and in %s\n", scratch.path().c_str(),
        otherFolder.c_str());
    CompareOne(options, scratch.path(), { "on the same file system", scratch.path() });
    CompareOne(options, scratch.path(), { "on another file system (" + other + ")", otherFolder });
    std::error_code ignored;
    fs::remove_all(otherFolder, ignored);
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    // The other side is cp, which the parent runs and times itself.
    return bench::RunBenchmark(
        argc, argv, { bench::RunCamlarkCopy, nullptr, bench::CompareCopies });
}
