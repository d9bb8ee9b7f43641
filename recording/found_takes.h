// Takes of earlier runs that ended before their takes were saved (the program killed, the power
// lost, the user's Later): found at start-up, repaired, and offered to the user.
#pragma once

#include <string>
#include <vector>

#include "platform/com/cstring.h"
#include "platform/media/avi_repair.h"
#include "platform/window/constants.h"

// Posted by the main dialog to itself once it shows, when it is the program's main window.
constexpr UINT WM_FOUNDTAKES = WM_APP + 2;

// One take to offer: where it is and what it holds.
struct FoundTake {
    std::string path;
    platform::media::TakeFacts facts;
    // Why it could not be repaired (it is offered as it is); empty once repaired or finished.
    std::string unrepaired = {};
    bool readable = true; // false: no recording this program can read
};

// Where there is no window to ask in: repairs the found takes and names each on standard error.
void ReportFoundTakes();

// The question's text: the found takes' start times (local time), lengths in seconds and sizes.
CString FoundTakesText(const std::vector<FoundTake>& takes);
// One take's line in the question and in the list of found takes.
CString FoundTakeLine(const FoundTake& take);
// The title of the save dialog of a take: its start and length.
CString SaveTitleOf(const FoundTake& take);
