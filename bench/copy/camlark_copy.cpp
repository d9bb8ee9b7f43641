// Camlark's side of the copy benchmark: Capture › Start, the take grown to --megabytes while it
// records, then Capture › Stop with the save dialog answered at once, timed from the command to its
// return, with the main window's paints watched meanwhile.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "bench/copy/copy_sides.h"
#include "bench/copy/paint_pauses.h"
#include "bench/support/camlark_run.h"
#include "bench/support/figures.h"
#include "bench/support/process_usage.h"
#include "bench/support/sides.h"
#include "resources/resource.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using namespace copy_keys;

// The recording itself writes at the start of the take; the padding lies well beyond it.
constexpr off_t kPaddingFrom = 64 << 20;
constexpr size_t kChunk = 4 << 20;

// Writes real bytes into the take up to `megabytes`, so that the copy has them all to move.
bool GrowTake(const std::string& take, double megabytes) {
    const int fd = open(take.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<char> chunk(kChunk);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 2654435761u >> 24);
    const off_t end = static_cast<off_t>(megabytes * (1 << 20));
    bool ok = true;
    for (off_t at = kPaddingFrom; ok && at < end; at += static_cast<off_t>(kChunk))
        ok = pwrite(fd, chunk.data(), chunk.size(), at) == static_cast<ssize_t>(chunk.size());
    ok = fsync(fd) == 0 && ok;
    close(fd);
    return ok;
}

} // namespace

int RunCamlarkCopy(const Options& options) {
    CameraMode mode = ModeFromOptions(options, { 160, 120, 30, "smpte", "YUY2" });
    const double megabytes = options.Number("--megabytes", 2048);
    const fs::path saved = fs::path(options.Text("--target-folder", "/tmp")) / "camlark-clip.avi";
    StartCamlark({ CameraOf("Bench Camera", mode) });

    std::thread grower;
    std::atomic<bool> grown { false };
    bool grewWell = false;
    double stopSeconds = 0, pauseMs = 0;
    long paints = 0;
    uintmax_t takeBytes = 0;
    bool ok = RunMainDialog([&](CCaptureDialog& dialog, ScriptedUser& user) {
        WaitForPaints(user, 3);
        user.Command(ID_CAPTURE_START)
            .Wait(500)
            .Do([&] {
                grower = std::thread([&, take = dialog.m_captureFile.Path().ToUtf8()] {
                    grewWell = GrowTake(take, megabytes);
                    grown = true;
                });
            })
            .WaitUntil([&] { return grown.load(); }, 900000)
            .Do([&] { grower.join(); })
            .AnswerSaveDialog(CString::FromUtf8(saved.string()).str())
            .Do([&] {
                std::error_code missing;
                takeBytes = fs::file_size(dialog.m_captureFile.Path().ToUtf8(), missing);
                PaintPauses pauses;
                const double start = BootClockSeconds();
                dialog.SendMessage(WM_COMMAND, ID_CAPTURE_STOP);
                stopSeconds = BootClockSeconds() - start;
                pauseMs = pauses.longestPauseMs();
                paints = pauses.paints();
            })
            .PressEscape();
    });
    if (!grewWell)
        ReportNote("failed", "the take could not be grown");
    ReportFigure(kStopSeconds, stopSeconds);
    ReportFigure(kLongestPauseMs, pauseMs);
    ReportFigure(kPaintsDuringStop, static_cast<double>(paints));
    ReportFigure(kTakeBytes, static_cast<double>(takeBytes));
    ReportNote(kSavedFile, saved.string());
    return ok && grewWell ? 0 : 1;
}

} // namespace bench
