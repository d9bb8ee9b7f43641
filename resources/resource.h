// Numbers of Camlark's resources, commands and controls.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_CAPTURE_DIALOG 102
#define IDR_MAINFRAME 128
#define IDR_MENU 129
#define IDD_SELECT_DEVICE 130
#define IDD_SET_INTERVAL 131
#define IDD_FORMAT 132
#define IDD_CAMERA_SETTINGS 133

#define IDC_DEVICE_LIST 1002
#define IDC_REFRESH_DEVICES 1003
#define IDC_HOURS 1004
#define IDC_MINUTES 1005
#define IDC_SECONDS 1006
#define IDC_SECONDS_SPIN 1007
#define IDC_MINUTES_SPIN 1008
#define IDC_HOURS_SPIN 1009
#define IDC_FORMAT_LIST 1010
#define IDC_SETTINGS_DEFAULTS 1011
// What the camera settings panel says of its camera ("The camera has gone.").
#define IDC_SETTINGS_STATUS 1012
// The camera settings panel's rows: control i of the camera has the window number
// IDC_SETTINGS_FIRST + 2 * i, and its value's text the number after it.
#define IDC_SETTINGS_FIRST 2000

#define ID_CAPTURE_START 32771
#define ID_CAPTURE_STOP 32772
#define ID_HELP_ABOUT 32773
#define ID_FILE_EXIT 32774
#define ID_DEVICE_PROPERTIES 32775
#define ID_CAPTURE_SNAPSHOT 32776
#define ID_DEVICE_SELECT 32777
#define ID_INTERVAL_START 32779
#define ID_INTERVAL_STOP 32780
#define ID_INTERVAL_SET 32781
#define ID_DEVICE_FORMAT 32782
#define ID_DEVICE_SETTINGS 32783
#define ID_VIEW_FULLSCREEN 32784
#define ID_VIEW_MIRROR 32785
#define ID_DEVICE_AUDIO 32786

// The list of found takes.
#define IDD_FOUND_TAKES 140
#define IDC_FOUND_TAKE_LIST 1040
#define IDC_FOUND_TAKE_SAVE 1041
#define IDC_FOUND_TAKE_DISCARD 1042

#define IDM_ABOUTBOX 0x0010

// Device › Audio: the microphones and the level meter of the selected one.
#define IDD_AUDIO 150
#define IDC_MICROPHONE_LIST 1050
#define IDC_SOUND_LEVEL 1051

// Capture › Formats: what recordings and pictures are saved as.
#define IDD_FORMATS 160
#define IDC_RECORDINGS_LIST 1070
#define IDC_RECORDING_QUALITY 1071
#define IDC_H264_REASON 1072
#define IDC_PICTURES_LIST 1073
#define IDC_JPEG_QUALITY 1074
#define ID_CAPTURE_FORMATS 32787
