// The microphone a camera records with: the machine's microphones as the device enumerator lists
// them in its audio input category, and the rule that picks one for a camera.
#pragma once

#include <optional>
#include <vector>

#include "platform/com/com_ref.h"
#include "platform/com/cstring.h"
#include "platform/media/devices.h"
#include "platform/media/filters.h"

struct CListedMicrophone {
    CString name;
    CString identity;
    CString busPath;
    bool isDefault = false;
    ComRef<IMoniker> moniker;
};

// The microphones listed now, in the enumerator's order; none when there are none.
std::vector<CListedMicrophone> ListMicrophones();

// What the kept settings name for a camera that records no sound.
inline constexpr const char* kNoMicrophone = "none";

// The microphone a camera records with.
struct CMicrophoneChoice {
    // The one listed, when it is there.
    std::optional<size_t> listed;
    // The identity of a microphone chosen for the camera that is not there now; empty otherwise.
    CString missing;
};

// The one kept for the camera in Device › Audio (none, or one that is not there now), else its
// default.
CMicrophoneChoice ChooseMicrophone(const std::vector<CListedMicrophone>& microphones,
    const CString& cameraKey, const CString& cameraPath);

// The position in `microphones` of the one a camera at `cameraPath` (its /dev/v4l/by-path link,
// or what its property store calls its path) records with: the one on the camera's own USB
// device, else the desktop's default source; nothing when neither is there.
std::optional<size_t> DefaultMicrophoneOf(
    const std::vector<CListedMicrophone>& microphones, const CString& cameraPath);
