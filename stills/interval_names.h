// Names and texts of interval capture: the time-of-day file name and the folder-creation messages.
#pragma once

#include <ctime>

#include "devices/kept_formats.h"
#include "platform/com/cstring.h"

// folder + separator + "HH-MM-SS" + the extension of `type`, from the local time `local`.
CString IntervalSnapshotPath(
    const CString& folder, const struct tm& local, PictureType type = PictureType::Bmp);

// The message for `folder` that could not be created, by the run-time error number. A reason
// other than a missing parent or an existing name is told with the folder and Linux's text for it.
CString DirectoryErrorText(int errorNumber, const CString& folder);
