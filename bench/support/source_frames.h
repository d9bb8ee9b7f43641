// Counts the frames that the test-pattern sources of this process push, whatever pipeline holds
// them: a tracer on GStreamer's own tracing hooks sees every buffer a "videotestsrc" (or, for a
// V4L2 camera, a "v4l2src") pushes. Both
// sides of a benchmark count the camera's frames this way, Camlark's without reaching into it.
#pragma once

namespace bench {

// Starts counting; call once, after GStreamer is initialised. False when the hooks are missing.
bool StartCountingSourceFrames();
// Frames pushed since counting started.
long SourceFramesSoFar();

} // namespace bench
