// bench_repair: the repair of a take past 1 GiB that its recording could not finish, against
// ffmpeg -c copy of the same take (the remux players' users are told to run), and the program's
// start with and without takes of ended runs to find.
//
//   bench_repair [--rounds N] [--megabytes N]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "bench/support/benchmark_main.h"
#include "bench/support/figures.h"
#include "bench/support/sides.h"
#include "platform/media/avi_repair.h"
#include "platform/system/private_temp_folder.h"
#include "platform/system/process_clock.h"
#include "platform/system/take_folders.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/virtual_cameras.h"
#include "platform/window/app.h"
#include "shell/capture_dialog.h"
#include "tests/support/forked_child.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using platform::testing::ScriptedUser;

constexpr const char* kRepairSeconds = "repair_seconds";
constexpr const char* kFirstPaintSeconds = "first_paint_seconds";
constexpr const char* kQuestions = "questions";

uint64_t SizeOf(const std::string& file) {
    struct stat info { };
    return stat(file.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

// A take as avimux leaves it when the recording is killed once it has `megabytes` of frames.
bool KilledTake(const std::string& file, uint64_t megabytes, const std::string& size) {
    const std::string pipeline = "exec gst-launch-1.0 -q videotestsrc pattern=ball ! "
                                 "video/x-raw,format=YUY2,"
        + size + ",framerate=30/1 ! avimux bigfile=true ! filesink location='" + file + "'";
    camlark::test::ForkedChild writer(camlark::test::ShellCommand(pipeline));
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (SizeOf(file) < (megabytes << 20) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    writer.Kill();
    return SizeOf(file) >= (megabytes << 20);
}

// A take folder as a run that has ended leaves it, in `base`, holding a copy of `take`.
std::string EndedFolderWith(const std::string& base, const std::string& take) {
    std::string folder = base + "/camlark-XXXXXX";
    if (!mkdtemp(folder.data()))
        return {};
    fs::copy_file(take, folder + "/TFR1.tmp");
    return folder + "/TFR1.tmp";
}

double Median(std::vector<double> values) {
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The program's start as it runs it: the main dialog as the application's main window, so that
// it looks for takes to offer; the question is answered Later.
class StartupApp : public CWinApp {
public:
    BOOL InitInstance() override {
        platform::testing::VirtualCamera camera;
        camera.name = "Front";
        camera.width = 640;
        camera.height = 480;
        platform::testing::SetVirtualCameras({ camera });
        ScriptedUser user;
        CCaptureDialog dialog;
        m_pMainWnd = &dialog;
        user.AnswerQuestion(IDCANCEL)
            .WaitUntil(
                [] { return platform::testing::GetRenderStatistics().framesPainted >= 1; }, 30000)
            .Do([&] {
                ReportFigure(kFirstPaintSeconds, platform::system::SecondsSinceProcessStart());
                ReportFigure(kQuestions, double(user.messageBoxes().size()));
            })
            .PressEscape();
        dialog.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

int RunCamlarkSide(const Options& options) {
    if (options.Text("--work", "") == "repair") {
        const auto start = std::chrono::steady_clock::now();
        platform::media::TakeFacts facts;
        const platform::media::TakeRepair result
            = platform::media::RepairTake(options.Text("--take", ""), &facts);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        ReportFigure(kRepairSeconds, took.count());
        ReportFigure("frames", facts.frames);
        ReportFigure("skipped", facts.skipped);
        return result == platform::media::TakeRepair::Repaired ? 0 : 1;
    }
    platform::system::OverrideTakeFolderBases(
        std::vector<std::string> { platform::system::TemporaryFilesBase() });
    StartupApp app;
    char name[] = "bench_repair";
    char* argv[] = { name, nullptr };
    return AfxWinMain(1, argv);
}

void CompareRepair(const Options& options, const ScratchFolder& scratch, int rounds) {
    const std::string killed = scratch.path() + "/killed.avi";
    const uint64_t megabytes = uint64_t(options.Integer("--megabytes", 1100));
    if (!KilledTake(killed, megabytes, "width=1920,height=1080")) {
        std::printf("bench_repair: could not write a killed take\n");
        return;
    }
    std::vector<double> repairs, repairWalls, remuxes, flushedRemuxes;
    ChildRun lastRepair, lastRemux;
    for (int round = 0; round < rounds; ++round) {
        const std::string take = scratch.path() + "/TFR1.tmp";
        const std::string out = scratch.path() + "/out.avi";
        fs::copy_file(killed, take, fs::copy_options::overwrite_existing);
        sync();
        lastRemux = RunChild(
            { "/usr/bin/ffmpeg", "-v", "error", "-y", "-i", take, "-c", "copy", out }, {}, 900);
        remuxes.push_back(lastRemux.wallSeconds);
        // The repair's file is on the disk when it ends; ffmpeg's only once flushed.
        const ChildRun flush = RunChild({ "/bin/sync", out }, {}, 900);
        flushedRemuxes.push_back(lastRemux.wallSeconds + flush.wallSeconds);
        fs::remove(out);
        sync();
        lastRepair = RunOneSide("camlark", options, { "--work", "repair", "--take", take }, 900);
        repairs.push_back(lastRepair.Figure(kRepairSeconds));
        repairWalls.push_back(lastRepair.wallSeconds);
        fs::remove(take);
    }
    ComparisonTable table("Repair of a killed take of "
        + Formatted(double(SizeOf(killed)) / (1 << 20), 0)
        + " MiB (1920x1080 YUY2, OpenDML), against ffmpeg -i take.avi -c copy out.avi, median of "
        + std::to_string(rounds));
    table.Compare("wall time (s), the repair's process whole", Median(repairWalls), Median(remuxes),
        3, "<= 1");
    table.Compare("wall time (s), ffmpeg's file flushed to the disk too (sync FILE)",
        Median(repairWalls), Median(flushedRemuxes), 3, "<= 1");
    table.Single("the repair itself, its flush included (s)", Median(repairs), 3);
    table.Compare("CPU (s), last round", lastRepair.cpuSeconds(), lastRemux.cpuSeconds(), 3);
    table.Fact("frames kept", Formatted(lastRepair.Figure("frames"), 0));
    PrintComparison(table, { lastRepair, lastRemux });
    fs::remove(killed);
}

// Starts with nothing to find, with a finished take of an ended run (kept at its exit), and
// with a killed one (repaired before the question).
void CompareStartup(const ScratchFolder& scratch, int rounds, const Options& options) {
    const std::string small = scratch.path() + "/small.avi";
    if (!KilledTake(small, 30, "width=640,height=480")) {
        std::printf("bench_repair: could not write a small killed take\n");
        return;
    }
    struct Case {
        const char* label;
        bool take;
        bool repairedFirst;
    };
    const Case cases[]
        = { { "nothing to find", false, false }, { "a finished take to find (30 MiB)", true, true },
              { "a killed take to repair and find (30 MiB)", true, false } };
    double without = std::nan("");
    ComparisonTable table("Start to the first painted frame (s), against a start with nothing to "
                          "find, median of "
        + std::to_string(rounds));
    for (const Case& c : cases) {
        std::vector<double> starts;
        double questions = 0;
        for (int round = 0; round < rounds; ++round) {
            ScratchFolder tmpdir("startup");
            if (c.take) {
                const std::string take = EndedFolderWith(tmpdir.path(), small);
                if (c.repairedFirst)
                    platform::media::RepairTake(take, nullptr);
            }
            ChildRun run = RunOneSide(
                "camlark", options, { "--work", "startup" }, 120, { "TMPDIR=" + tmpdir.path() });
            starts.push_back(run.Figure(kFirstPaintSeconds));
            questions = run.Figure(kQuestions);
        }
        if (!c.take)
            without = Median(starts);
        table.Compare(std::string(c.label) + ", questions " + Formatted(questions, 0),
            Median(starts), without, 3, c.take ? "~1" : "");
    }
    table.Print();
    fs::remove(small);
}

void Compare(const Options& options) {
    const int rounds = std::max(1, options.Integer("--rounds", 3));
    ScratchFolder scratch("repair");
    std::printf("bench_repair: takes in %s\n", scratch.path().c_str());
    CompareRepair(options, scratch, rounds);
    CompareStartup(scratch, std::max(rounds, 5), options);
}

} // namespace
} // namespace bench

int main(int argc, char** argv) {
    // The other side is ffmpeg, which the parent runs and times itself.
    return bench::RunBenchmark(argc, argv, { bench::RunCamlarkSide, nullptr, bench::Compare });
}
