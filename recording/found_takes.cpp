// At start-up, the takes that no live Camlark owns are repaired and offered: saved as Capture ›
// Stop saves a take, discarded, or left for the next start.
#include "recording/found_takes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/com/com.h"
#include "platform/com/com_ref.h"
#include "platform/com/error_reason.h"
#include "platform/media/matroska_take.h"
#include "platform/system/clock.h"
#include "platform/system/take_folders.h"
#include "platform/window/app.h"
#include "platform/window/background_work.h"
#include "platform/window/file_dialog.h"
#include "recording/found_takes_dialog.h"
#include "recording/h264_save.h"
#include "recording/recording_format.h"
#include "recording/recording_texts.h"
#include "shell/capture_dialog.h"
#include "shell/file_extension.h"

namespace {

using platform::media::TakeRepair;
using platform::system::EndedTakeFolder;

constexpr const TCHAR* kFoundTakesText = u"Camlark found recordings that were not saved.";
constexpr const TCHAR* kRepairingText = u"Repairing the recordings that were not saved...";
constexpr const char* kKeptText = "camlark: the recording that was not saved is kept in %s\n";

std::string StartTimeOf(const platform::media::TakeFacts& facts) {
    struct tm local { };
    const time_t start = facts.ended - time_t(facts.seconds + 0.5);
    char text[32] = "";
    if (LocalTime(start, &local))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The start and length of a take, as its line and its save dialog tell them.
std::string StartAndLengthOf(const platform::media::TakeFacts& facts) {
    const long seconds = std::lround(facts.seconds);
    return StartTimeOf(facts) + ", " + std::to_string(seconds)
        + (seconds == 1 ? " second" : " seconds");
}

// The found takes of this start that are neither saved nor discarded yet. However the program
// ends from now on (an exit from inside the question, the window system gone), each is named on
// standard error, and a repair cut short leaves no half-written file.
std::vector<std::string> keptTakes;

void NameKeptTakes() {
    for (const std::string& take : keptTakes)
        std::fprintf(stderr, kKeptText, take.c_str());
    keptTakes.clear();
}

void EndFoundTakesAtExit() {
    platform::media::RemoveRepairFile();
    NameKeptTakes();
}

void KeepUntilAnswered(const std::string& take) {
    static bool registered = false;
    if (!registered)
        std::atexit(EndFoundTakesAtExit);
    registered = true;
    keptTakes.push_back(take);
}

void Answered(const std::string& take) {
    keptTakes.erase(std::remove(keptTakes.begin(), keptTakes.end(), take), keptTakes.end());
}

// The ended take folders and their takes to offer: every take that holds a byte of a frame, and
// every file that is no recording, is kept until the user answers for it.
struct FoundTakes {
    std::vector<EndedTakeFolder> folders;
    std::vector<FoundTake> takes;
    std::vector<size_t> folderOf;

    void Add(FoundTake take, size_t folder) {
        KeepUntilAnswered(take.path);
        takes.push_back(std::move(take));
        folderOf.push_back(folder);
    }
    // Removes take `index` (saved or discarded) with its folder when nothing else is left in it.
    bool Remove(size_t index) {
        if (!folders[folderOf[index]].RemoveTake(takes[index].path))
            return false;
        Answered(takes[index].path);
        return true;
    }
    void Release() {
        for (EndedTakeFolder& folder : folders)
            folder.Release();
    }
};

// Repairs the takes of folder `index`; the empty ones are removed, the rest offered.
void RepairTakesOf(size_t index, FoundTakes& found) {
    EndedTakeFolder& folder = found.folders[index];
    const std::vector<std::string> takes = folder.takes();
    for (const std::string& take : takes) {
        FoundTake offered { take, {} };
        std::string why;
        const TakeRepair repair = platform::media::IsMatroskaTake(take)
            ? platform::media::RepairMatroskaTake(take, &offered.facts, &why)
            : platform::media::RepairTake(take, &offered.facts, &why);
        switch (repair) {
        case TakeRepair::Finished:
        case TakeRepair::Repaired:
            break;
        case TakeRepair::Empty:
            folder.RemoveTake(take);
            continue;
        case TakeRepair::Unreadable:
            offered.readable = false;
            offered.unrepaired = why;
            break;
        case TakeRepair::Failed:
            offered.unrepaired = why;
            break;
        }
        found.Add(std::move(offered), index);
    }
}

FoundTakes FindAndRepair() {
    FoundTakes found { platform::system::FindEndedTakeFolders(), {}, {} };
    for (size_t index = 0; index < found.folders.size(); ++index)
        RepairTakesOf(index, found);
    return found;
}

} // namespace

void ReportFoundTakes() {
    FoundTakes found = FindAndRepair();
    for (const FoundTake& take : found.takes) {
        if (!take.unrepaired.empty())
            std::fprintf(stderr, "camlark: the recording in %s could not be repaired: %s\n",
                take.path.c_str(), take.unrepaired.c_str());
    }
    NameKeptTakes();
    found.Release();
}

CString SaveTitleOf(const FoundTake& take) {
    if (!take.readable)
        return CString::FromUtf8("Save " + take.path);
    return CString::FromUtf8("Save the recording of " + StartAndLengthOf(take.facts));
}

CString FoundTakeLine(const FoundTake& take) {
    char line[160];
    if (!take.readable) {
        std::snprintf(line, sizeof line, "%.1f MB, not a recording Camlark can read",
            double(take.facts.bytes) / 1e6);
        return CString::FromUtf8(take.path + ", " + line);
    }
    std::snprintf(line, sizeof line, ", %.1f MB", double(take.facts.bytes) / 1e6);
    std::string text = StartAndLengthOf(take.facts) + line;
    if (!take.unrepaired.empty())
        text += ", could not be repaired: " + take.unrepaired;
    return CString::FromUtf8(text);
}

CString FoundTakesText(const std::vector<FoundTake>& takes) {
    CString lines;
    for (const FoundTake& take : takes)
        lines += CString(u"\n") + FoundTakeLine(take);
    return CString(kFoundTakesText) + CString(u"\n") + lines;
}

// Saves one found take as Capture › Stop saves the take: into a name the user chooses, with the
// extension added, replaced only when complete, and told when it fails. True once it is saved.
bool CCaptureDialog::SaveFoundTake(const std::string& take, const CString& title) {
    const bool h264 = platform::media::IsMatroskaTake(take);
    CFileDialog saveDialog(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
        h264 ? kH264SaveFilter : nullptr, this);
    if (h264)
        SaveAsH264(saveDialog);
    else
        SaveAsType(saveDialog, kRecordingExtension);
    saveDialog.SetTitle(title);
    if (saveDialog.DoModal() != IDOK)
        return false;
    CString target = saveDialog.GetPathName();
    ComRef<ICaptureGraphBuilder2> builder;
    HRESULT result = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr,
        CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_ICaptureGraphBuilder2,
        builder.receiveVoid());
    if (result != S_OK) {
        ReportCreateInstanceError(result);
        return false;
    }
    CString source = CString::FromUtf8(take);
    if (h264) {
        CString failure;
        if (SaveH264File(builder.get(), source, target, failure) == S_OK)
            return true;
        ShowError(failure);
        return false;
    }
    HRESULT copied = builder->CopyCaptureFile(const_cast<LPOLESTR>(static_cast<LPCOLESTR>(source)),
        const_cast<LPOLESTR>(static_cast<LPCOLESTR>(target)), FALSE, nullptr);
    if (copied != S_OK) {
        ShowError(CopyCaptureFileErrorText(copied, ErrorReasonOf(builder.get())));
        return false;
    }
    return true;
}

LRESULT CCaptureDialog::OnFoundTakes(WPARAM, LPARAM) {
    FoundTakes found;
    // A take of a run that was killed is copied whole into its repair: the window goes on
    // meanwhile.
    platform::window::RunWithProgress(
        kRepairingText, [&](const platform::window::ProgressReport&) { found = FindAndRepair(); });
    if (found.takes.size() == 1 && !found.takes[0].readable) {
        const int answer = AskQuestion(
            m_hWnd, FoundTakesText(found.takes), AfxGetAppName(), u"Keep", u"Discard", nullptr);
        if (answer == IDNO)
            found.Remove(0);
    } else if (found.takes.size() == 1) {
        const int answer = AskQuestion(
            m_hWnd, FoundTakesText(found.takes), AfxGetAppName(), u"Save...", u"Discard", u"Later");
        if (answer == IDNO
            || (answer == IDYES && SaveFoundTake(found.takes[0].path, SaveTitleOf(found.takes[0]))))
            found.Remove(0);
    } else if (!found.takes.empty()) {
        CFoundTakesDialog list(this);
        for (const FoundTake& take : found.takes)
            list.m_lines.push_back(FoundTakeLine(take));
        // A saved take's line goes even when its folder could not be removed.
        list.m_save = [&](size_t take) {
            if (!SaveFoundTake(found.takes[take].path, SaveTitleOf(found.takes[take])))
                return false;
            found.Remove(take);
            return true;
        };
        list.m_discard = [&](size_t take) { return found.Remove(take); };
        list.DoModal();
    }
    // A take left (Later, a cancelled or failed save) is found again at the next start.
    NameKeptTakes();
    found.Release();
    return 0;
}
