// The machine's microphones, from a device monitor for Audio/Source over the providers GStreamer
// has (PipeWire, PulseAudio, ALSA), each device once, and the provider's source element for one.
#pragma once

#include "platform/media/gst/gst_handles.h"
#include "platform/media/microphone_list.h"

namespace platform::media::gst {

// The lister the media backend sets for platform::media::CurrentMicrophones.
std::vector<MicrophoneDescription> ListMachineMicrophones();

// The element that delivers `mic`'s samples: the provider's source for a device of the machine, a
// live audiotestsrc for a virtual one; an empty handle when the device is gone or an element is
// missing.
ElementHandle MakeMicrophoneSource(const MicrophoneDescription& mic);

} // namespace platform::media::gst
