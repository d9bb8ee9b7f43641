#include "platform/media/gst/graph.h"

#include <algorithm>

#include "platform/com/error_reason.h"
#include "platform/com/fault_point.h"
#include "platform/com/utf8.h"
#include "platform/media/gst/camera_read_retry.h"
#include "platform/media/gst/device_filter.h"
#include "platform/media/gst/file_writer.h"
#include "platform/media/gst/gst_runtime.h"
#include "platform/media/gst/multiplexer_filter.h"
#include "platform/media/gst/video_renderer.h"

namespace platform::media::gst {
namespace {

// How long Stop waits for a recording's multiplexer to write its index.
constexpr auto kRecordingEndTimeout = std::chrono::seconds(10);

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

Graph* Graph::Create() {
    if (!EnsureGstreamer())
        return nullptr;
    auto* graph = new Graph();
    if (!graph->Build()) {
        graph->Release();
        return nullptr;
    }
    return graph;
}

bool Graph::Build() {
    GstElement* pipeline = gst_pipeline_new(nullptr);
    if (!pipeline)
        return false;
    pipeline_ = ElementHandle::Adopt(static_cast<GstElement*>(gst_object_ref_sink(pipeline)));
    errors_ = std::make_unique<BusErrorRelay>(
        pipeline_.get(), [this](const BusNotice& notice) { OnNotice(notice); });
    return true;
}

Graph::~Graph() {
    if (!pipeline_)
        return;
    // A recording that nobody stopped still ends as Stop ends it, with its header and index.
    FinishRecordings();
    StopPipeline();
    errors_.reset();
    while (!connections_.empty())
        Unlink(connections_.back());
    for (Member& member : members_) {
        gst_bin_remove(GST_BIN(pipeline_.get()), member.filter->Element());
        member.filter->graph = nullptr;
    }
    members_.clear();
}

HRESULT Graph::AddFilter(IBaseFilter* filter, LPCWSTR name) {
    std::u16string given = name ? std::u16string(name) : std::u16string();
    if (auto injected = platform::InjectedResult("IGraphBuilder::AddFilter", given))
        return *injected;
    if (!filter)
        return E_POINTER;
    GstFilter* ours = AsGstFilter(filter);
    if (!ours || ours->graph || !gst_bin_add(GST_BIN(pipeline_.get()), ours->Element()))
        return VFW_E_NOT_FOUND;
    if (given.empty())
        given = platform::Utf8ToUtf16("Filter " + std::to_string(++unnamed_));
    ours->graph = this;
    members_.push_back({ ComRef<GstFilter>::Ref(ours), given });
    return S_OK;
}

HRESULT Graph::RemoveFilter(IBaseFilter* filter) {
    if (auto injected = platform::InjectedResult("IGraphBuilder::RemoveFilter"))
        return *injected;
    GstFilter* ours = filter ? AsGstFilter(filter) : nullptr;
    auto member = std::find_if(
        members_.begin(), members_.end(), [&](const Member& m) { return m.filter.get() == ours; });
    if (!ours || member == members_.end())
        return VFW_E_NOT_FOUND;
    if (GST_STATE(pipeline_.get()) != GST_STATE_NULL
        || GST_STATE_PENDING(pipeline_.get()) != GST_STATE_VOID_PENDING)
        return VFW_E_NOT_STOPPED;
    UnlinkAll(ours);
    gst_element_set_state(ours->Element(), GST_STATE_NULL);
    gst_bin_remove(GST_BIN(pipeline_.get()), ours->Element());
    ours->graph = nullptr;
    members_.erase(member);
    return S_OK;
}

bool Graph::Link(
    GstFilter* upstream, GstPad* output, GstFilter* downstream, const StreamFormat& format) {
    PadHandle input = PadHandle::Adopt(downstream->AcquireInput());
    if (!input)
        return false;
    if (gst_pad_link(output, input.get()) != GST_PAD_LINK_OK) {
        downstream->ReleaseInput(input.get());
        return false;
    }
    downstream->Connected(format);
    connections_.push_back({ upstream, output, downstream, std::move(input) });
    return true;
}

void Graph::UnlinkOutput(GstPad* output) {
    auto found = std::find_if(connections_.begin(), connections_.end(),
        [&](const Connection& connection) { return connection.output == output; });
    if (found != connections_.end())
        Unlink(*found);
}

void Graph::Unlink(const Connection& connection) {
    Connection gone = connection;
    connections_.erase(std::find_if(connections_.begin(), connections_.end(),
        [&](const Connection& c) { return c.output == connection.output; }));
    gst_pad_unlink(gone.output, gone.input.get());
    gone.downstream->ReleaseInput(gone.input.get());
    gone.downstream->Disconnected();
    if (auto* device = dynamic_cast<DeviceFilter*>(gone.upstream))
        device->RemoveOutput(gone.output);
}

void Graph::UnlinkAll(const GstFilter* filter) {
    for (size_t i = connections_.size(); i-- > 0;) {
        if (connections_[i].upstream == filter || connections_[i].downstream == filter)
            Unlink(connections_[i]);
    }
}

HRESULT Graph::Run() {
    if (auto injected = platform::InjectedResult("IMediaControl::Run"))
        return *injected;
    HandleUnhandledError();
    if (GST_STATE_TARGET(pipeline_.get()) != GST_STATE_PLAYING) {
        aborted_ = false;
        recordingEnded_ = false;
        for (size_t i = 0; i < members_.size(); ++i) {
            if (FAILED(members_[i].filter->PrepareToRun())) {
                for (size_t j = 0; j < i; ++j)
                    members_[j].filter->Stopped();
                events_.QueueAbort(E_FAIL, ErrorReasonOf(members_[i].filter.get()).str());
                return E_FAIL;
            }
        }
    }
    switch (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING)) {
    case GST_STATE_CHANGE_SUCCESS:
    case GST_STATE_CHANGE_NO_PREROLL:
        return S_OK;
    case GST_STATE_CHANGE_ASYNC:
        return S_FALSE;
    default:
        StopPipeline();
        return E_FAIL;
    }
}

HRESULT Graph::Stop() {
    if (auto injected = platform::InjectedResult("IMediaControl::Stop"))
        return *injected;
    HandleUnhandledError();
    FinishRecordings();
    StopPipeline();
    return S_OK;
}

// Sends the end of the stream down every recording branch of a running graph and waits until each
// file writer has it: by then the multiplexer has written its index.
void Graph::FinishRecordings() {
    if (GST_STATE(pipeline_.get()) != GST_STATE_PLAYING)
        return;
    bool ended = false;
    for (const Member& member : members_) {
        if (auto* device = dynamic_cast<DeviceFilter*>(member.filter.get()))
            ended = device->EndCaptureOutputs() || ended;
    }
    if (!ended)
        return;
    auto deadline = std::chrono::steady_clock::now() + kRecordingEndTimeout;
    for (const Member& member : members_)
        member.filter->WaitForEndOfStream(deadline);
}

void Graph::StopPipeline() {
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    for (const Member& member : members_) {
        member.filter->Stopped();
        if (auto* device = dynamic_cast<DeviceFilter*>(member.filter.get()))
            device->ResumeOutputs();
    }
}

void Graph::HandleUnhandledError() {
    errors_->DeliverPending();
}

void Graph::OnNotice(const BusNotice& notice) {
    if (notice.kind == BusNotice::Kind::RecordingEnded) {
        RecordingEnded(notice.result);
        return;
    }
    if (aborted_ || GST_STATE_TARGET(pipeline_.get()) != GST_STATE_PLAYING)
        return; // a failure of this run was handled already, or the graph was stopped since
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

bool Graph::InRecordingBranch(GstFilter* filter, GstElement* element) const {
    if (dynamic_cast<MultiplexerFilter*>(filter) || dynamic_cast<FileWriter*>(filter))
        return true;
    auto* device = dynamic_cast<DeviceFilter*>(filter);
    return device && device->InCaptureOutput(element);
}

// A file that could not be written: its multiplexer can finish nothing more, so nothing waits for
// it; frames stop going into the branch, and the preview runs on.
void Graph::EndRecordingAfterWriteError(const BusNotice& notice) {
    for (const Member& member : members_) {
        if (auto* writer = dynamic_cast<FileWriter*>(member.filter.get()))
            writer->Abandon();
        if (auto* device = dynamic_cast<DeviceFilter*>(member.filter.get()))
            device->EndCaptureOutputs();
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

// The recordings get the end of their stream before the graph stops, so that each file is
// finished with what came before the failure.
void Graph::AbortAfterFailure(const BusNotice& notice) {
    aborted_ = true;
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
    HandleUnhandledError();
    return events_.GetEvent(code, param1, param2);
}

HRESULT Graph::FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) {
    return GraphEvents::FreeEventParams(code, param1, param2);
}

HRESULT Graph::GetState(LONG timeoutMs, OAFilterState* state) {
    if (auto injected = platform::InjectedResult("IMediaControl::GetState"))
        return *injected;
    if (!state)
        return E_POINTER;
    HandleUnhandledError();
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

VideoRenderer* Graph::Renderer() const {
    for (const Member& member : members_) {
        if (auto* renderer = dynamic_cast<VideoRenderer*>(member.filter.get()))
            return renderer;
    }
    return nullptr;
}

bool Graph::Offers(REFIID iid) const {
    return !(iid == IID_IVideoWindow) || Renderer();
}

HRESULT Graph::get_Width(LONG* width) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->get_Width(width) : E_NOINTERFACE;
}

HRESULT Graph::get_Height(LONG* height) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->get_Height(height) : E_NOINTERFACE;
}

HRESULT Graph::put_Owner(OAHWND owner) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->put_Owner(owner) : E_NOINTERFACE;
}

HRESULT Graph::put_WindowStyle(LONG style) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->put_WindowStyle(style) : E_NOINTERFACE;
}

HRESULT Graph::SetWindowPosition(LONG left, LONG top, LONG width, LONG height) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->SetWindowPosition(left, top, width, height) : E_NOINTERFACE;
}

HRESULT Graph::SetWindowForeground(LONG focus) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->SetWindowForeground(focus) : E_NOINTERFACE;
}

HRESULT Graph::put_Visible(LONG visible) {
    VideoRenderer* renderer = Renderer();
    return renderer ? renderer->put_Visible(visible) : E_NOINTERFACE;
}

} // namespace platform::media::gst
