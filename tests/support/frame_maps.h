// The frames a process maps through GStreamer's video frame map, counted on their way to it: a
// test's view of the work done on each frame.
#pragma once

namespace camlark::test {

// BGRx frames mapped to be read (a copy, a look at the pixels) by the program's own code or by a
// plugin; GStreamer's video library maps frames for its base classes without being counted.
int BgrxFramesRead();
// YUY2 frames mapped: the frames a virtual camera's test source draws.
int Yuy2FramesMapped();
void ResetFrameMaps();

} // namespace camlark::test
