// Running and stopping the graph, and the state it is in.
#include "platform/com/error_reason.h"
#include "platform/com/fault_point.h"
#include "platform/media/gst/filter_roles.h"
#include "platform/media/gst/graph.h"

namespace platform::media::gst {
namespace {

// NULL, READY and no state at all read as stopped.
OAFilterState ToFilterState(GstState state) {
    switch (state) {
    case GST_STATE_PLAYING:
        return State_Running;
    case GST_STATE_PAUSED:
        return State_Paused;
    default:
        return State_Stopped;
    }
}

} // namespace

HRESULT Graph::Run() {
    if (auto injected = platform::InjectedResult("IMediaControl::Run"))
        return *injected;
    // Notices left from the last run are handled first, so a camera failure they carry is seen
    // below.
    HandlePendingBusNotices();
    if (cameraFailed_)
        return HRESULT_DEVICE_NOT_CONNECTED;
    // Filters are prepared and the run's failure flags cleared only when the pipeline is not
    // already headed for PLAYING; a repeated Run while playing skips both.
    if (GST_STATE_TARGET(pipeline_.get()) != GST_STATE_PLAYING) {
        aborted_ = false;
        recordingEnded_ = false;
        for (size_t i = 0; i < members_.size(); ++i) {
            if (FAILED(members_[i].filter->PrepareToRun())) {
                // Filters prepared before the failing one are stopped again; the failing one is
                // not.
                for (size_t j = 0; j < i; ++j)
                    members_[j].filter->Stopped();
                events_.QueueAbort(E_FAIL, ErrorReasonOf(members_[i].filter.get()).str());
                return E_FAIL;
            }
        }
    }
    switch (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING)) {
    case GST_STATE_CHANGE_SUCCESS:
    // A live pipeline answers NO_PREROLL, and that counts as running.
    case GST_STATE_CHANGE_NO_PREROLL:
        return S_OK;
    case GST_STATE_CHANGE_ASYNC:
        return S_FALSE;
    default:
        // StopPipeline also calls Stopped on every member, undoing the preparation.
        StopPipeline();
        return E_FAIL;
    }
}

HRESULT Graph::Stop() {
    if (auto injected = platform::InjectedResult("IMediaControl::Stop"))
        return *injected;
    HandlePendingBusNotices();
    // Recordings are finished while the pipeline still plays, since FinishRecordings does nothing
    // otherwise.
    FinishRecordings();
    StopPipeline();
    return S_OK;
}

void Graph::StopPipeline() {
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    for (const Member& member : members_) {
        member.filter->Stopped();
        // Capture outputs ended for the recordings let frames through again for the next run.
        if (auto camera = RoleOf<ICameraOutputs>(member.filter.get()))
            camera->ResumeOutputs();
    }
}

HRESULT Graph::GetState(LONG timeoutMs, OAFilterState* state) {
    if (auto injected = platform::InjectedResult("IMediaControl::GetState"))
        return *injected;
    if (!state)
        return E_POINTER;
    HandlePendingBusNotices();
    GstClockTime timeout
        = timeoutMs < 0 ? GST_CLOCK_TIME_NONE : GstClockTime(timeoutMs) * GST_MSECOND;
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    GstStateChangeReturn result
        = gst_element_get_state(pipeline_.get(), &current, &pending, timeout);
    *state = ToFilterState(pending != GST_STATE_VOID_PENDING ? pending : current);
    switch (result) {
    case GST_STATE_CHANGE_SUCCESS:
        return S_OK;
    case GST_STATE_CHANGE_ASYNC:
        return VFW_S_STATE_INTERMEDIATE;
    case GST_STATE_CHANGE_NO_PREROLL:
        // A live graph cannot cue while paused; once running, it simply runs.
        return current == GST_STATE_PLAYING ? S_OK : VFW_S_CANT_CUE;
    default:
        // A recording branch whose file failed leaves the pipeline's failure on record, while
        // the graph runs on.
        return current == GST_STATE_PLAYING && pending == GST_STATE_VOID_PENDING ? S_OK : E_FAIL;
    }
}

} // namespace platform::media::gst
