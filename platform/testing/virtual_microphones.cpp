/*
 * Builds the media layer's microphone descriptions from the tests' VirtualMicrophone records and
 * installs them as the microphone list override, or clears it. FailLiveMicrophone searches the
 * current list by name and asks the audio source filter to fail the live instance with that
 * identity.
 */
#include "platform/testing/virtual_microphones.h"

#include "platform/media/gst/audio_source_filter.h"
#include "platform/media/microphone_list.h"

namespace platform::testing {
namespace {

using platform::media::MicrophoneDescription;

// The identity depends on the name alone, not on the list position, so a microphone keeps it when
// a later list places it elsewhere.
std::string IdentityOf(const VirtualMicrophone& mic) {
    return "test-microphone:" + mic.name;
}

} // namespace

void SetVirtualMicrophones(std::vector<VirtualMicrophone> microphones) {
    std::vector<MicrophoneDescription> described;
    for (size_t i = 0; i < microphones.size(); ++i) {
        const VirtualMicrophone& mic = microphones[i];
        MicrophoneDescription one;
        one.kind = MicrophoneDescription::Kind::Virtual;
        one.friendlyName = mic.name;
        one.description = "Camlark virtual microphone";
        // The device path, unlike the identity, follows the position: the third microphone gets
        // "virtual-microphone:2".
        one.devicePath = "virtual-microphone:" + std::to_string(i);
        one.identity = IdentityOf(mic);
        one.rate = mic.rate;
        one.channels = mic.channels;
        one.wave = mic.wave;
        one.freq = mic.freq;
        one.busPath = mic.bus;
        one.isDefault = mic.isDefault;
        one.openFailure = mic.openFailure;
        described.push_back(std::move(one));
    }
    platform::media::SetMicrophoneOverride(std::move(described));
}

void ResetMicrophones() {
    platform::media::SetMicrophoneOverride(std::nullopt);
}

// True at the first microphone of that name whose live filter accepts the failure.
bool FailLiveMicrophone(const std::string& name, const std::string& reason) {
    for (const MicrophoneDescription& mic : platform::media::CurrentMicrophones()) {
        if (mic.friendlyName == name
            && platform::media::gst::AudioSourceFilter::FailLiveMicrophone(mic.identity, reason))
            return true;
    }
    return false;
}

} // namespace platform::testing
