// What the pipeline's bus tells while the graph runs, handled on the window thread and queued as
// the graph's events.
#include "platform/com/fault_point.h"
#include "platform/com/utf8.h"
#include "platform/media/gst/camera_read_retry.h"
#include "platform/media/gst/filter_roles.h"
#include "platform/media/gst/graph.h"
#include "platform/media/gst/sound_source_role.h"

namespace platform::media::gst {

void Graph::HandlePendingBusNotices() {
    errors_->DeliverPending();
}

void Graph::OnNotice(const BusNotice& notice) {
    if (notice.kind == BusNotice::Kind::RecordingEnded) {
        RecordingEnded(notice.result);
        return;
    }
    if (aborted_ || GST_STATE_TARGET(pipeline_.get()) != GST_STATE_PLAYING)
        return; // a failure of this run was handled already, or the graph was stopped since
    if (auto sound = RoleOf<ISoundSource>(MemberHolding(notice.source.get()))) {
        sound->Lost(notice.text);
        return;
    }
    if (notice.kind == BusNotice::Kind::CameraReadFailed) {
        if (!RetryCameraRead(notice.source.get()))
            AbortAfterFailure(notice);
        return;
    }
    if (InRecordingBranch(MemberHolding(notice.source.get()), notice.source.get()))
        EndRecordingAfterWriteError(notice);
    else
        AbortAfterFailure(notice);
}

// The member filter whose element is `element` or holds it.
GstFilter* Graph::MemberHolding(GstElement* element) const {
    for (GstObject* object = GST_OBJECT(element); object; object = GST_OBJECT_PARENT(object)) {
        for (const Member& member : members_) {
            if (GST_OBJECT(member.filter->Element()) == object)
                return member.filter.get();
        }
    }
    return nullptr;
}

// The recordings get the end of their stream before the graph stops, so that each file is
// finished with what came before the failure.
void Graph::AbortAfterFailure(const BusNotice& notice) {
    aborted_ = true;
    if (RoleOf<ICameraOutputs>(MemberHolding(notice.source.get())))
        cameraFailed_ = true;
    FinishRecordings();
    StopPipeline();
    events_.QueueAbort(E_FAIL, platform::Utf8ToUtf16(notice.text));
}

HRESULT Graph::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) {
    if (auto injected = platform::InjectedResult("IMediaEventEx::SetNotifyWindow"))
        return *injected;
    return events_.SetNotifyWindow(window, message, instanceData);
}

HRESULT Graph::GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG) {
    HandlePendingBusNotices();
    return events_.GetEvent(code, param1, param2);
}

HRESULT Graph::FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) {
    return GraphEvents::FreeEventParams(code, param1, param2);
}

} // namespace platform::media::gst
