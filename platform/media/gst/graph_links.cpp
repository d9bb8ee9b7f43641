// The links between the graph's filters, made by the capture graph builder.
#include <algorithm>

#include "platform/media/gst/filter_roles.h"
#include "platform/media/gst/graph.h"

namespace platform::media::gst {

bool Graph::Link(
    GstFilter* upstream, GstPad* output, GstFilter* downstream, const StreamFormat& format) {
    PadHandle input = PadHandle::Adopt(downstream->AcquireInputFor(output));
    if (!input)
        return false;
    // A refused link gives the input back, so no request pad is left behind and nothing changes.
    if (gst_pad_link(output, input.get()) != GST_PAD_LINK_OK) {
        downstream->ReleaseInput(input.get());
        return false;
    }
    downstream->Connected(format);
    // The connection keeps its own reference to the input pad.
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
    // A copy, since `connection` may be an element of connections_ and the erase would leave it
    // dangling.
    Connection gone = connection;
    connections_.erase(std::find_if(connections_.begin(), connections_.end(),
        [&](const Connection& c) { return c.output == connection.output; }));
    gst_pad_unlink(gone.output, gone.input.get());
    gone.downstream->ReleaseInput(gone.input.get());
    gone.downstream->Disconnected();
    // The camera takes away the output only after it is unlinked, as RemoveOutput requires.
    if (auto camera = RoleOf<ICameraOutputs>(gone.upstream))
        camera->RemoveOutput(gone.output);
}

void Graph::UnlinkAll(const GstFilter* filter) {
    // Walking down from the end keeps the indexes not yet visited valid while Unlink erases
    // entries.
    for (size_t i = connections_.size(); i-- > 0;) {
        if (connections_[i].upstream == filter || connections_[i].downstream == filter)
            Unlink(connections_[i]);
    }
}

} // namespace platform::media::gst
