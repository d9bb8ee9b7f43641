/*
 * Builds each interval snapshot's file name from the local time of day, and turns a failed folder
 * creation's error number into the text shown to the user.
 */
#include "stills/interval_names.h"

#include <cerrno>
#include <cstring>

#include "platform/system/path.h"
#include "stills/still_format.h"

CString IntervalSnapshotPath(const CString& folder, const struct tm& local, PictureType type) {
    CString timeOfDay;
    // Each part takes two digits, so 9:05:07 gives "09-05-07".
    timeOfDay.Format(u"%02d-%02d-%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return folder + kPathSeparatorText + timeOfDay + StillExtension(type);
}

CString DirectoryErrorText(int errorNumber, const CString& folder) {
    switch (errorNumber) {
    case ENOENT:
        return u"Directory not created.  Path not found.";
    case EEXIST:
        return u"Directory not created.  File exists.";
    default:
        return u"Directory not created.  " + folder + u": "
            + CString::FromUtf8(std::strerror(errorNumber)) + u".";
    }
}
