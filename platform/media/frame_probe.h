// What every video renderer of the process counted: frames that arrived, were painted or were
// replaced before their paint, the time of the first paint, capture-to-paint latency and the colour
// at the centre of the last painted frame. Renderers count from their streaming and window threads;
// tests and benchmarks read the figures.
#pragma once

namespace platform::media {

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

// A frame reached a renderer; `replacedUnpainted`: it replaced one that was never painted.
void CountFrameArrived(bool replacedUnpainted);
// A renderer painted a frame `latencyMs` after its capture, `centreColour` 0xRRGGBB at its centre.
void CountFramePainted(double latencyMs, long centreColour);

// The colour 0xRRGGBB at the centre of a picture of 32-bit pixels (B, G, R, unused in memory).
long CentreColourOf(const unsigned char* pixels, int width, int height, int stride);

// The figures counted since the last clear.
RenderStatistics CurrentRenderStatistics();
void ClearRenderStatistics();

} // namespace platform::media
