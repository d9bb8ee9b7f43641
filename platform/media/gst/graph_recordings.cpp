// The recording branches: ended with the stream, or alone when their file can take no more.
#include "platform/media/gst/filter_roles.h"
#include "platform/media/gst/graph.h"

namespace platform::media::gst {
namespace {

// How long Stop waits for a recording's multiplexer to write its index.
constexpr auto kRecordingEndTimeout = std::chrono::seconds(10);

} // namespace

// Sends the end of the stream down every recording branch of a running graph and waits until each
// file writer has it: by then the multiplexer has written its index.
void Graph::FinishRecordings() {
    if (GST_STATE(pipeline_.get()) != GST_STATE_PLAYING)
        return;
    bool ended = false;
    for (const Member& member : members_) {
        if (auto camera = RoleOf<ICameraOutputs>(member.filter.get()))
            ended = camera->EndCaptureOutputs() || ended;
    }
    if (!ended)
        return;
    auto deadline = std::chrono::steady_clock::now() + kRecordingEndTimeout;
    for (const Member& member : members_)
        member.filter->WaitForEndOfStream(deadline);
}

bool Graph::InRecordingBranch(GstFilter* filter, GstElement* element) const {
    if (RoleOf<IRecordingPart>(filter))
        return true;
    auto camera = RoleOf<ICameraOutputs>(filter);
    return camera && camera->InCaptureOutput(element);
}

// A file that could not be written: its multiplexer can finish nothing more, so nothing waits for
// it; frames stop going into the branch, and the preview runs on.
void Graph::EndRecordingAfterWriteError(const BusNotice& notice) {
    for (const Member& member : members_) {
        if (auto part = RoleOf<IRecordingPart>(member.filter.get()))
            part->Abandon();
        if (auto camera = RoleOf<ICameraOutputs>(member.filter.get()))
            camera->EndCaptureOutputs();
    }
    bool full
        = notice.domain == GST_RESOURCE_ERROR && notice.code == GST_RESOURCE_ERROR_NO_SPACE_LEFT;
    RecordingEnded(full ? HRESULT_DISK_FULL : HRESULT_WRITE_FAULT);
}

void Graph::RecordingEnded(HRESULT result) {
    if (recordingEnded_)
        return;
    recordingEnded_ = true;
    events_.Queue(EC_STREAM_ERROR_STOPPED, result, 0);
}

} // namespace platform::media::gst
