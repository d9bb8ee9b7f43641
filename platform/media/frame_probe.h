// A probe on the frames the renderers show, for the tests and the benchmarks: what arrived, what
// was painted, how old it was, and its pixels where they are asked for. Without a probe, as in the
// program itself, a renderer does none of this work.
#pragma once

#include <cstdint>

namespace platform::media {

// A painted frame's pixels: 32-bit (B, G, R, unused in memory), top row first.
struct PaintedPicture {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

class FrameProbe {
public:
    virtual ~FrameProbe() = default;
    // A frame reached a renderer; `replacedUnpainted`: it replaced one that was never painted.
    // On the renderer's streaming thread.
    virtual void Arrived(bool replacedUnpainted) = 0;
    // Whether Painted wants the pixels where a renderer would have to map the frame for them.
    virtual bool WantsPixels() const = 0;
    // A renderer painted a frame `ageMs` after its capture; `picture` is null when its pixels were
    // not asked for or cannot be read. On the thread that painted it.
    virtual void Painted(double ageMs, const PaintedPicture* picture) = 0;
};

// Installs `probe` for every renderer of the process from now on; null takes it away. The probe
// must stay alive as long as a renderer may call it: the seam's never goes.
void InstallFrameProbe(FrameProbe* probe);
// The probe installed, or null. Any thread.
FrameProbe* InstalledFrameProbe();

} // namespace platform::media
