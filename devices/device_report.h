// The three-line description of the device that Device › Properties shows, and the lines after
// it that name the mode the camera delivers.
#pragma once

#include "platform/com/cstring.h"
#include "platform/media/filters.h"

CString DeviceReportText(
    const CString& friendlyName, const CString& description, LONG videoWidth, LONG videoHeight);
// "\nFormat: MJPEG\nFrame Rate: 30 fps" for the device filter's mode; empty without one.
CString DeliveredModeText(IBaseFilter* deviceFilter);
// What a camera whose picture the preview cannot take is told: its friendly name and the format
// its device filter delivers.
CString UnshowableCameraText(const CString& camera, IBaseFilter* deviceFilter);
