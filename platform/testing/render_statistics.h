// What the renderers of the process showed, counted by a frame probe of the seam's. The probe is
// installed by the first call of these functions: until a test or a benchmark asks, renderers
// count nothing.
#pragma once

#include "platform/testing/seam_only.h"

namespace platform::testing {

struct RenderStatistics {
    long framesArrived = 0; // frames that reached the renderer
    long framesPainted = 0; // frames the window painted
    long framesReplaced = 0; // frames replaced by a newer one before they were painted
    double firstPaintSeconds = -1; // from process start to the first painted frame
    double meanLatencyMs = 0; // from a frame's capture to its paint
    double maxLatencyMs = 0;
    // The colour at the centre of the last painted frame, 0xRRGGBB, or -1.
    long centreColour = -1;
};

// The figures counted since the last reset.
RenderStatistics GetRenderStatistics();
void ResetRenderStatistics();
// From now on the frames are counted without their pixels being read (the centre colour stays
// -1), so that a benchmark measures the renderer's own work.
void CountFramesOnly();

// The colour 0xRRGGBB at the centre of a picture of 32-bit pixels (B, G, R, unused in memory).
long CentreColourOf(const unsigned char* pixels, int width, int height, int stride);

} // namespace platform::testing
