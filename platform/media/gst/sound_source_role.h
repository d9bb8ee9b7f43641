// What a microphone's filter is to the graph: an error from inside it ends neither the picture nor
// the take; the filter keeps it and its sound goes on as silence.
#pragma once

#include <string>

#include "platform/com/com_ref.h"

namespace platform::media::gst {

inline constexpr IID IID_ISoundSource
    = { 0x7E5A1C3B, 0x2F90, 0x4B8D, { 0xA1, 0x6C, 0x93, 0x0E, 0x5D, 0x27, 0xB4, 0x81 } };

struct ISoundSource : IUnknown {
    static constexpr const IID& iid = IID_ISoundSource;
    // The microphone failed, saying `reason`; called on the window thread.
    virtual void Lost(const std::string& reason) = 0;
};

} // namespace platform::media::gst
