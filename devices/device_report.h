// The three-line description of the device that Device › Properties shows.
#pragma once

#include "platform/com/cstring.h"

CString DeviceReportText(
    const CString& friendlyName, const CString& description, LONG videoWidth, LONG videoHeight);
