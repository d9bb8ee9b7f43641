// Camlark's stills: Capture › Snapshot with the save dialog answered at once, then Capture ›
// Interval with the interval set to 0 through Set Interval. With --picture bmp|png|jpeg Capture ›
// Formats is kept at that type first (in the XDG_CONFIG_HOME the parent gives) and only the
// snapshots are taken.
#include <filesystem>

#include "bench/stills/stills_sides.h"
#include "bench/support/camlark_run.h"
#include "bench/support/durations.h"
#include "bench/support/figures.h"
#include "bench/support/folder_watch.h"
#include "bench/support/process_usage.h"
#include "bench/support/sides.h"
#include "bench/support/x_server.h"
#include "devices/kept_formats.h"
#include "platform/testing/test_clock.h"
#include "resources/resource.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using namespace stills_keys;

// Ticks the interval timer has delivered: each tick ends in the default processing of WM_TIMER.
int TicksSoFar() {
    return platform::testing::TimesDefaultProcessed(WM_TIMER);
}

std::u16string PathOf(const fs::path& path) {
    return CString::FromUtf8(path.string()).str();
}

// Keeps Capture › Formats' picture type at `picture` ("png", "jpeg", else BMP); false when it
// cannot be kept.
bool KeepPictureType(const std::string& picture) {
    KeptFormats formats;
    formats.picture = picture == "png" ? PictureType::Png
        : picture == "jpeg"            ? PictureType::Jpeg
                                       : PictureType::Bmp;
    CString problem;
    if (!KeepFormats(formats, problem)) {
        ReportNote("error", problem.ToUtf8());
        return false;
    }
    return true;
}

// The extension of the file a snapshot of `picture` goes to.
std::string ExtensionOf(const std::string& picture) {
    return picture == "png" ? ".png" : picture == "jpeg" ? ".jpg" : ".bmp";
}

// Queues `count` snapshots into files of `extension`, each timed from the command to its return
// with the file closed.
void QueueSnapshots(CCaptureDialog& dialog, ScriptedUser& user, const fs::path& folder, int count,
    const std::string& extension, Durations& taken) {
    for (int i = 0; i < count; ++i) {
        user.AnswerSaveDialog(PathOf(folder / ("shot-" + std::to_string(i) + extension)));
        user.Do([&dialog, &taken] {
            double start = BootClockSeconds();
            dialog.SendMessage(WM_COMMAND, ID_CAPTURE_SNAPSHOT);
            taken.Add((BootClockSeconds() - start) * 1000);
        });
        user.Wait(50);
    }
}

void QueueZeroInterval(ScriptedUser& user) {
    user.Command(ID_INTERVAL_SET);
    for (int field : { IDC_HOURS, IDC_MINUTES, IDC_SECONDS })
        user.SetText(IDD_SET_INTERVAL, field, u"0");
    user.Click(IDD_SET_INTERVAL, IDOK);
}

struct Mark {
    double seconds = 0;
    double cpu = 0;
    double xServerCpu = 0;
    int ticks = 0;
    long files = 0;
    void Take(const FolderWatch* written, const Options& options) {
        seconds = BootClockSeconds();
        cpu = CpuSeconds();
        xServerCpu = XServerCpuSeconds(options);
        ticks = TicksSoFar();
        files = written ? written->closedAfterWriting() : 0;
    }
};

} // namespace

int RunCamlarkStills(const Options& options) {
    CameraMode mode = ModeFromOptions(options, {});
    fs::path scratch = options.Text("--scratch", fs::temp_directory_path().string());
    int snapshots = options.Integer("--snapshots", 20);
    int ticks = options.Integer("--ticks", 1000);
    double baseline = options.Number("--baseline-seconds", 5);
    fs::path shots = scratch / "camlark-shots";
    // Snapshots only, of the picture type given, when --picture is there.
    std::string picture = options.Text("--picture", "");
    if (!picture.empty() && !KeepPictureType(picture))
        return 1;
    std::string extension = ExtensionOf(picture);
    StartCamlark({ CameraOf("Bench Camera", mode) });
    // One name for every tick: each tick replaces the same file, as ticks within one second do.
    platform::testing::SetClock(1765900800);

    Durations taken;
    Mark baselineStart, baselineEnd, intervalStart, intervalEnd;
    long residentAfter100 = 0;
    long residentAtEnd = 0;
    std::unique_ptr<FolderWatch> written;
    int32_t intervalMs = -1;
    bool ok = RunMainDialog([&](CCaptureDialog& dialog, ScriptedUser& user) {
        WaitForPaints(user, 3);
        QueueSnapshots(dialog, user, scratch, snapshots, extension, taken);
        if (!picture.empty()) {
            user.PressEscape();
            return;
        }
        QueueZeroInterval(user);
        user.Do([&] {
            intervalMs = dialog.m_intervalMs;
            baselineStart.Take(nullptr, options);
        });
        user.Wait(static_cast<int>(baseline * 1000));
        user.Do([&] { baselineEnd.Take(nullptr, options); });
        // Interval › Start makes the folder; the count of written files starts once it exists.
        user.AnswerSaveDialog(PathOf(shots)).Command(ID_INTERVAL_START);
        user.Do([&] {
            written = std::make_unique<FolderWatch>(shots.string());
            intervalStart.Take(written.get(), options);
        });
        user.WaitUntil([&] { return TicksSoFar() - intervalStart.ticks >= 100; }, 60000);
        user.Do([&] { residentAfter100 = ResidentKiB(); });
        user.WaitUntil(
            [&] { return TicksSoFar() - intervalStart.ticks >= ticks; }, 60000 + ticks * 200);
        user.Do([&] {
            intervalEnd.Take(written.get(), options);
            residentAtEnd = ResidentKiB();
        });
        user.Command(ID_INTERVAL_STOP).PressEscape();
    });
    std::error_code missing;
    uintmax_t bytes = fs::file_size(scratch / ("shot-0" + extension), missing);

    ReportFigure("interval_ms", intervalMs);
    ReportFigure(kSnapshotCount, static_cast<double>(taken.count()));
    ReportFigure(kSnapshotMeanMs, taken.meanMs());
    ReportFigure(kSnapshotMedianMs, taken.medianMs());
    ReportFigure(kSnapshotMaxMs, taken.maxMs());
    ReportFigure(kSnapshotBytes, missing ? 0 : static_cast<double>(bytes));
    ReportFigure(kBaselineSeconds, baselineEnd.seconds - baselineStart.seconds);
    ReportFigure(kBaselineCpu, baselineEnd.cpu - baselineStart.cpu);
    ReportFigure(kIntervalSeconds, intervalEnd.seconds - intervalStart.seconds);
    ReportFigure(kIntervalCpu, intervalEnd.cpu - intervalStart.cpu);
    ReportFigure(kIntervalXServerCpu, intervalEnd.xServerCpu - intervalStart.xServerCpu);
    ReportFigure(kTicks, intervalEnd.ticks - intervalStart.ticks);
    ReportFigure(kFilesWritten, static_cast<double>(intervalEnd.files - intervalStart.files));
    ReportFigure(kResidentAfter100, static_cast<double>(residentAfter100));
    ReportFigure(kResidentAtEnd, static_cast<double>(residentAtEnd));
    written.reset();
    platform::testing::ResetClock();
    return ok ? 0 : 1;
}

} // namespace bench
