// The microphones the device enumerator lists in its audio input category: the sound server's
// sources (or ALSA's capture devices where none runs), then the virtual microphones. Pure
// description; a media backend turns one into its own source.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform::media {

struct MicrophoneDescription {
    enum class Kind { Device, Virtual };
    Kind kind = Kind::Virtual;
    // The property store's "FriendlyName", "Description" and "DevicePath".
    std::string friendlyName;
    std::string description;
    std::string devicePath;
    // A key that stays the same for the same microphone from run to run.
    std::string identity;
    // The USB device the microphone sits on, in the form of a /dev/v4l/by-path name
    // ("pci-0000:00:14.0-usb-0:2:1.3"); empty when it sits on none known.
    std::string busPath;
    // The desktop's default source.
    bool isDefault = false;
    // The format it is recorded in: its own rate, 16-bit samples, at most two channels.
    int rate = 48000;
    int channels = 2;
    // Virtual: what it plays (sine, ticks or silence) and at which frequency.
    std::string wave = "sine";
    double freq = 440;
    // The test seam: why it cannot be opened (its source refuses to start); empty when it can.
    std::string openFailure;
};

// Parses CAMLARK_VIRTUAL_MICROPHONES: entries split by ';', fields by ',', each key=value: name
// (required), description, rate (8000..192000, default 48000), channels (1 or 2, default 2), wave
// (sine, ticks, silence; default sine), freq (1..20000 Hz, default 440), bus (the by-path name of
// the USB device it sits on). A malformed entry is reported on `errors` and skipped, as is an
// empty entry (silently). With <index> the microphone's position among those accepted: DevicePath
// "virtual-microphone:<index>", identity "virtual-microphone:<index>:<name>".
std::vector<MicrophoneDescription> ParseVirtualMicrophones(
    const std::string& entries, std::ostream& errors);

// While `microphones` holds a list, CurrentMicrophones returns exactly that list.
void SetMicrophoneOverride(std::optional<std::vector<MicrophoneDescription>> microphones);

// The microphones a media backend finds on the machine; nothing when it finds none.
using MicrophoneLister = std::vector<MicrophoneDescription> (*)();
void SetMicrophoneLister(MicrophoneLister lister);

// Every microphone the enumerator lists now: the test seam's list when one is set, else the
// machine's, followed by those of CAMLARK_VIRTUAL_MICROPHONES.
std::vector<MicrophoneDescription> CurrentMicrophones();

// The USB device of a by-path name or bus path: the name without its interface (":1.0") and
// without what follows it ("-video-index0"); empty for one that names no USB device.
std::string UsbDeviceOf(const std::string& path);

// The microphone a camera records with when none was chosen for it: the one on the camera's own
// USB device (`cameraPath`, its /dev/v4l/by-path link), else the desktop's default, else none.
std::optional<size_t> DefaultMicrophone(
    const std::vector<MicrophoneDescription>& microphones, const std::string& cameraPath);

} // namespace platform::media
