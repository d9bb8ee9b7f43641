// The filter graph: a GStreamer pipeline holding the filters added to it and the links between
// them, with run control and, while it holds a renderer, the renderer's video window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/media/gst/bus_error_relay.h"
#include "platform/media/gst/filter.h"
#include "platform/media/gst/graph_events.h"
#include "platform/media/gst/media_object.h"

namespace platform::media::gst {

class VideoRenderer;

// A filter cannot be taken out of a graph that is not stopped.
constexpr HRESULT VFW_E_NOT_STOPPED = MakeHresult(0x80040224);

// What goes wrong while the graph runs is handled on the window thread: a recording whose file
// can take no more ends alone (EC_STREAM_ERROR_STOPPED) while the preview runs on; any other
// failure (the camera's, above all) finishes the recordings, stops the graph and queues
// EC_ERRORABORTEX with the reason. Each is queued once per run.
class Graph final
    : public MediaObject<IGraphBuilder, IMediaControl, IVideoWindow, IVideoMirror, IMediaEventEx> {
public:
    // A new, empty graph, or null when GStreamer cannot start.
    static Graph* Create();

    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override;
    HRESULT RemoveFilter(IBaseFilter* filter) override;

    // PLAYING: S_OK when reached, S_FALSE while under way, E_FAIL when a filter fails (a file
    // writer that cannot open its file among them; then nothing runs, and EC_ERRORABORTEX is
    // queued with the filter's reason, without a notify message).
    HRESULT Run() override;
    // NULL, after the end of the stream has gone through every recording branch (bounded wait).
    HRESULT Stop() override;
    HRESULT GetState(LONG timeoutMs, OAFilterState* state) override;

    // The video window of the graph's renderer.
    HRESULT get_Width(LONG* width) override;
    HRESULT get_Height(LONG* height) override;
    HRESULT put_Owner(OAHWND owner) override;
    HRESULT put_WindowStyle(LONG style) override;
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override;
    HRESULT SetWindowForeground(LONG focus) override;
    HRESULT put_Visible(LONG visible) override;
    HRESULT put_Mirror(LONG mirror) override;
    HRESULT get_Mirror(LONG* mirror) override;

    HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) override;
    HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) override;
    HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) override;

    // For the capture graph builder: whether `filter` is in this graph.
    bool Holds(const GstFilter* filter) const { return filter && filter->graph == this; }
    // Links `output` (a pad of `upstream`) to a new input of `downstream` and tells `downstream`
    // the picture it gets. False when they do not link (nothing is changed then).
    bool Link(
        GstFilter* upstream, GstPad* output, GstFilter* downstream, const StreamFormat& format);
    // Undoes the link that leaves from `output`.
    void UnlinkOutput(GstPad* output);

protected:
    bool Offers(REFIID iid) const override;

private:
    struct Member {
        ComRef<GstFilter> filter;
        std::u16string name;
    };
    struct Connection {
        GstFilter* upstream;
        GstPad* output;
        GstFilter* downstream;
        PadHandle input;
    };

    Graph() = default;
    ~Graph() override;
    bool Build();
    void Unlink(const Connection& connection);
    void UnlinkAll(const GstFilter* filter);
    void FinishRecordings();
    void StopPipeline();
    // Hands what the bus told since the last look to OnNotice, on the window thread.
    void HandlePendingBusNotices();
    void OnNotice(const BusNotice& notice);
    GstFilter* MemberHolding(GstElement* element) const;
    bool InRecordingBranch(GstFilter* filter, GstElement* element) const;
    void EndRecordingAfterWriteError(const BusNotice& notice);
    void RecordingEnded(HRESULT result);
    void AbortAfterFailure(const BusNotice& notice);
    VideoRenderer* Renderer() const;

    ElementHandle pipeline_;
    std::unique_ptr<BusErrorRelay> errors_;
    std::vector<Member> members_;
    std::vector<Connection> connections_;
    int unnamed_ = 0;
    GraphEvents events_;
    // Set once a failure of this run was handled; a run starting from stopped clears them.
    bool aborted_ = false;
    bool recordingEnded_ = false;
    // Set once its camera failed: the graph does not run on that camera again.
    bool cameraFailed_ = false;
};

} // namespace platform::media::gst
