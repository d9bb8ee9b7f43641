#include "stills/interval_names.h"

#include <cerrno>

#include "platform/system/path.h"
#include "stills/still_format.h"

CString IntervalSnapshotPath(const CString& folder, const struct tm& local) {
    CString timeOfDay;
    timeOfDay.Format(u"%02d-%02d-%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return folder + kPathSeparatorText + timeOfDay + kStillExtension;
}

const TCHAR* DirectoryErrorText(int errorNumber) {
    switch (errorNumber) {
    case ENOENT:
        return u"Directory not created.  Path not found.";
    case EEXIST:
        return u"Directory not created.  File exists.";
    default:
        return u"Directory not created.";
    }
}
