// What every video renderer of the process counted: frames that arrived, were painted or were
// replaced before their paint, the time of the first paint, capture-to-paint latency and the colour
// at the centre of the last painted frame.
#pragma once

#include "platform/testing/virtual_cameras.h"

namespace platform::media::gst {

void CountFrameArrived(bool replacedUnpainted);
void CountFramePainted(double latencyMs, long centreColour);

platform::testing::RenderStatistics CurrentRenderStatistics();
void ClearRenderStatistics();

} // namespace platform::media::gst
