// A V4L2 camera whose driver fails a single read (VIDIOC_DQBUF with EIO: a signal loss, a lost
// packet) streams on once its source is opened again. Only a camera that keeps failing ends the
// preview, and then the error Linux gave is what the user is told.
#pragma once

#include <string>

#include "platform/media/gst/gst_handles.h"

namespace platform::media::gst {

// Watches the reads of `source`, a v4l2src: the frames it gives, the read errors its streaming
// thread meets, and the end of stream it sends after one, which is held back from the outputs.
void WatchCameraReads(GstElement* source);

// What an error message on a pipeline's bus is, seen from the camera reads.
struct CameraReadError {
    enum class Kind {
        None, // not a failed camera read
        Retry, // a read failed and the source is to be opened again (RetryCameraRead)
        Fatal, // a read failed and the camera keeps failing: the preview ends for `reason`
        Follows, // the source's own report of the read that failed just before: nothing new
    };
    Kind kind = Kind::None;
    std::string reason; // Linux's text for the error, as strerror gives it
};

// Called by the bus's synchronous handler, on the thread that posted `message`.
CameraReadError ClassifyCameraReadError(GstMessage* message);

// Opens `source` again and lets it stream as part of its running pipeline; false, with the source
// stopped, when the device could not be opened again. Runs on the window thread; the source's
// streaming thread has stopped after its failed read.
bool RetryCameraRead(GstElement* source);

} // namespace platform::media::gst
