// The graph's members: made, added and taken out, and let go with the graph.
#include "platform/media/gst/graph.h"

#include <algorithm>

#include "platform/com/fault_point.h"
#include "platform/com/utf8.h"
#include "platform/media/gst/gst_runtime.h"

namespace platform::media::gst {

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
    // The new pipeline comes floating; ref-sinking it gives the handle a plain reference.
    pipeline_ = ElementHandle::Adopt(static_cast<GstElement*>(gst_object_ref_sink(pipeline)));
    // Every bus notice the relay delivers goes to OnNotice.
    errors_ = std::make_unique<BusErrorRelay>(
        pipeline_.get(), [this](const BusNotice& notice) { OnNotice(notice); });
    return true;
}

Graph::~Graph() {
    if (!pipeline_)
        return;
    // A recording that nobody stopped still ends as Stop ends it, with its header and index.
    FinishRecordings();
    // FinishRecordings acts only while the pipeline plays, so it must come before stopping.
    StopPipeline();
    // The relay's callback holds this graph, so the relay goes before the members do.
    errors_.reset();
    while (!connections_.empty())
        Unlink(connections_.back());
    for (Member& member : members_) {
        gst_bin_remove(GST_BIN(pipeline_.get()), member.filter->Element());
        member.filter->graph = nullptr;
        member.filter.reset();
    }
}

HRESULT Graph::AddFilter(IBaseFilter* filter, LPCWSTR name) {
    std::u16string given = name ? std::u16string(name) : std::u16string();
    if (auto injected = platform::InjectedResult("IGraphBuilder::AddFilter", given))
        return *injected;
    if (!filter)
        return E_POINTER;
    GstFilter* ours = AsGstFilter(filter);
    // A filter already in a graph, this one or another, is refused, as is an element the bin will
    // not take.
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
    // Only a graph at NULL with no state change under way lets a filter go.
    if (GST_STATE(pipeline_.get()) != GST_STATE_NULL
        || GST_STATE_PENDING(pipeline_.get()) != GST_STATE_VOID_PENDING)
        return VFW_E_NOT_STOPPED;
    // The filter's links go first, then its element is brought to NULL before it leaves the bin.
    UnlinkAll(ours);
    gst_element_set_state(ours->Element(), GST_STATE_NULL);
    gst_bin_remove(GST_BIN(pipeline_.get()), ours->Element());
    ours->graph = nullptr;
    members_.erase(member);
    return S_OK;
}

} // namespace platform::media::gst
