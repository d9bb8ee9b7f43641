// Virtual microphones for the tests, with what CAMLARK_VIRTUAL_MICROPHONES does not offer: one
// known by its name wherever it is listed (as a microphone replugged elsewhere is), one
// that is the desktop's default, one that cannot be opened, one made to fail during a take.
#pragma once

#include "platform/testing/seam_only.h"

#include <string>
#include <vector>

namespace platform::testing {

struct VirtualMicrophone {
    std::string name; // "FriendlyName"
    int rate = 48000;
    int channels = 2;
    std::string wave = "sine"; // sine, ticks or silence
    double freq = 440;
    std::string bus; // the by-path name of the USB device it sits on
    bool isDefault = false; // the desktop's default source
    std::string openFailure; // not empty: it cannot be opened, for this reason
};

// Replaces the microphone list: while set, the enumerator lists exactly these (none of the
// machine's, none of CAMLARK_VIRTUAL_MICROPHONES). An empty list: no microphone at all.
void SetVirtualMicrophones(std::vector<VirtualMicrophone> microphones);
// Back to the machine's microphones and the environment variable.
void ResetMicrophones();
// Makes the live filter of microphone `name` fail as an unplugged one does; false when none is
// alive.
bool FailLiveMicrophone(const std::string& name, const std::string& reason);

} // namespace platform::testing
