// At start-up, the takes that no live Camlark owns are repaired and offered: saved as Capture ›
// Stop saves a take, discarded, or left for the next start.
#include "recording/found_takes.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/com/com.h"
#include "platform/com/com_ref.h"
#include "platform/com/error_reason.h"
#include "platform/system/clock.h"
#include "platform/system/take_folders.h"
#include "platform/window/app.h"
#include "platform/window/background_work.h"
#include "platform/window/file_dialog.h"
#include "recording/recording_format.h"
#include "recording/recording_texts.h"
#include "shell/capture_dialog.h"
#include "shell/file_extension.h"

namespace {

using platform::media::TakeRepair;
using platform::system::EndedTakeFolder;

constexpr const TCHAR* kFoundTakesText = u"Camlark found recordings that were not saved.";
constexpr const TCHAR* kRepairingText = u"Repairing the recordings that were not saved...";

std::string StartTimeOf(const platform::media::TakeFacts& facts) {
    struct tm local { };
    const time_t start = facts.ended - time_t(facts.seconds + 0.5);
    char text[32] = "";
    if (LocalTime(start, &local))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Repairs the takes of `folder`; those with frames go into `offered`, the empty ones are removed.
void RepairTakesOf(EndedTakeFolder& folder, size_t index, std::vector<FoundTake>& offered,
    std::vector<size_t>& folderOf) {
    const std::vector<std::string> takes = folder.takes();
    for (const std::string& take : takes) {
        FoundTake found { take, {} };
        std::string why;
        switch (platform::media::RepairTake(take, &found.facts, &why)) {
        case TakeRepair::Finished:
        case TakeRepair::Repaired:
            offered.push_back(found);
            folderOf.push_back(index);
            break;
        case TakeRepair::Empty:
            folder.RemoveTake(take);
            break;
        case TakeRepair::Unreadable:
        case TakeRepair::Failed:
            std::fprintf(stderr, "camlark: the recording in %s is left as it is: %s\n",
                take.c_str(), why.c_str());
            break;
        }
    }
}

} // namespace

void ReportFoundTakes() {
    std::vector<EndedTakeFolder> folders = platform::system::FindEndedTakeFolders();
    std::vector<FoundTake> offered;
    std::vector<size_t> folderOf;
    for (size_t index = 0; index < folders.size(); ++index)
        RepairTakesOf(folders[index], index, offered, folderOf);
    for (const FoundTake& take : offered)
        std::fprintf(
            stderr, "camlark: the recording that was not saved is kept in %s\n", take.path.c_str());
    for (EndedTakeFolder& folder : folders)
        folder.Release();
}

CString FoundTakesText(const std::vector<FoundTake>& takes) {
    std::string lines;
    for (const FoundTake& take : takes) {
        const long seconds = std::lround(take.facts.seconds);
        char line[128];
        std::snprintf(line, sizeof line, "\n%s, %ld %s, %.1f MB", StartTimeOf(take.facts).c_str(),
            seconds, seconds == 1 ? "second" : "seconds", double(take.facts.bytes) / 1e6);
        lines += line;
    }
    return CString(kFoundTakesText) + CString::FromUtf8("\n" + lines);
}

// Saves one found take as Capture › Stop saves the take: into a name the user chooses, with the
// extension added, replaced only when complete, and told when it fails. True once it is saved.
bool CCaptureDialog::SaveFoundTake(const std::string& take) {
    CFileDialog saveDialog(
        FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, this);
    SaveAsType(saveDialog, kRecordingExtension);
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
    HRESULT copied = builder->CopyCaptureFile(const_cast<LPOLESTR>(static_cast<LPCOLESTR>(source)),
        const_cast<LPOLESTR>(static_cast<LPCOLESTR>(target)), FALSE, nullptr);
    if (copied != S_OK) {
        ShowError(CopyCaptureFileErrorText(copied, ErrorReasonOf(builder.get())));
        return false;
    }
    return true;
}

LRESULT CCaptureDialog::OnFoundTakes(WPARAM, LPARAM) {
    std::vector<EndedTakeFolder> folders = platform::system::FindEndedTakeFolders();
    std::vector<FoundTake> offered;
    std::vector<size_t> folderOf;
    // A take of a run that was killed is copied whole into its repair: the window goes on
    // meanwhile.
    platform::window::RunWithProgress(kRepairingText, [&](const platform::window::ProgressReport&) {
        for (size_t index = 0; index < folders.size(); ++index)
            RepairTakesOf(folders[index], index, offered, folderOf);
    });
    if (!offered.empty()) {
        const int answer = AskQuestion(
            m_hWnd, FoundTakesText(offered), AfxGetAppName(), u"Save...", u"Discard", u"Later");
        for (size_t i = 0; i < offered.size() && answer != IDCANCEL; ++i) {
            if (answer == IDNO || SaveFoundTake(offered[i].path))
                folders[folderOf[i]].RemoveTake(offered[i].path);
        }
    }
    // A take left (Later, a cancelled or failed save) is found again at the next start.
    for (EndedTakeFolder& folder : folders)
        folder.Release();
    return 0;
}
