/*
 * Builds capture graphs inside a Graph that SetFiltergraph must supply first; RenderStream and
 * SetOutputFileName return E_UNEXPECTED without it. RenderStream checks the formats along a
 * camera's chain, then adds an output pad and links it, undoing its own steps when a later link
 * fails. Microphones go through RenderSound straight into the multiplexer. SetOutputFileName adds
 * a multiplexer and a file writer and links them. CopyCaptureFile copies inside a progress window
 * and records in lastError_ why it failed, which GetErrorReason then reports.
 */
#include "platform/media/gst/capture_graph_builder.h"

#include "platform/com/fault_point.h"
#include "platform/com/utf8.h"
#include "platform/media/gst/audio_source_filter.h"
#include "platform/media/gst/device_filter.h"
#include "platform/media/gst/file_writer.h"
#include "platform/media/gst/graph.h"
#include "platform/media/gst/multiplexer_filter.h"
#include "platform/media/gst/recording_formats.h"
#include "platform/system/take_file.h"
#include "platform/window/background_work.h"

namespace platform::media::gst {
namespace {

constexpr const char16_t* kCopyingText = u"Saving the recording...";

// Whether the filters after a camera's output take what comes to each (each converts where it
// can).
bool ChainAccepts(CapsHandle caps, GstFilter* intermediate, GstFilter* sink) {
    if (intermediate) {
        if (!intermediate->Accepts(caps.get()) || !intermediate->Output())
            return false;
        caps = intermediate->OutputCaps(caps.get());
    }
    return sink->Accepts(caps.get());
}

} // namespace

// A later call replaces the graph. The cast rejects any graph that is not this layer's Graph.
HRESULT CaptureGraphBuilder::SetFiltergraph(IGraphBuilder* graph) {
    if (auto injected = platform::InjectedResult("ICaptureGraphBuilder2::SetFiltergraph"))
        return *injected;
    if (!graph)
        return E_POINTER;
    auto* ours = dynamic_cast<Graph*>(graph);
    if (!ours)
        return E_INVALIDARG;
    graph_ = ComRef<Graph>::Ref(ours);
    return S_OK;
}

HRESULT CaptureGraphBuilder::RenderStream(const GUID* category, const GUID* type, IUnknown* source,
    IBaseFilter* intermediate, IBaseFilter* sink) {
    if (auto injected = platform::InjectedResult("ICaptureGraphBuilder2::RenderStream"))
        return *injected;
    if (!graph_)
        return E_UNEXPECTED;
    if (!category || !source || !sink)
        return E_POINTER;
    bool preview = *category == PIN_CATEGORY_PREVIEW;
    // Only the preview and capture categories are accepted, and the media type must be null.
    if (type || (!preview && !(*category == PIN_CATEGORY_CAPTURE)))
        return E_INVALIDARG;
    if (auto* microphone = dynamic_cast<AudioSourceFilter*>(source))
        return RenderSound(preview, microphone, intermediate, sink);
    auto* device = dynamic_cast<DeviceFilter*>(source);
    GstFilter* middle = intermediate ? AsGstFilter(intermediate) : nullptr;
    GstFilter* last = AsGstFilter(sink);
    if (!graph_->Holds(device) || !graph_->Holds(last) || (intermediate && !graph_->Holds(middle)))
        return E_INVALIDARG;
    auto kind = preview ? DeviceFilter::OutputKind::Preview : DeviceFilter::OutputKind::Capture;
    // The formats are checked before any pad is added, so a refusal leaves the camera unchanged.
    if (!ChainAccepts(device->OutputCaps(kind), middle, last))
        return VFW_E_CANNOT_CONNECT;
    GstPad* output = device->AddOutput(kind);
    if (!output)
        return E_FAIL;
    StreamFormat format = device->Format();
    if (!graph_->Link(device, output, middle ? middle : last, format)) {
        // The new pad is removed so that a failed call leaves no unlinked output behind.
        device->RemoveOutput(output);
        return VFW_E_CANNOT_CONNECT;
    }
    if (middle && !graph_->Link(middle, middle->Output(), last, format)) {
        // Undoes the camera's link when the second link fails, so the chain is either fully linked
        // or not linked at all.
        graph_->UnlinkOutput(output);
        return VFW_E_CANNOT_CONNECT;
    }
    return S_OK;
}

// A microphone has a capture output only, straight into the multiplexer: the preview plays no
// sound.
HRESULT CaptureGraphBuilder::RenderSound(
    bool preview, AudioSourceFilter* microphone, IBaseFilter* intermediate, IBaseFilter* sink) {
    GstFilter* last = AsGstFilter(sink);
    // A sound stream is refused for the preview category or when an intermediate filter is given.
    if (preview || intermediate)
        return E_INVALIDARG;
    if (!graph_->Holds(microphone) || !graph_->Holds(last))
        return E_INVALIDARG;
    if (!last->Accepts(microphone->OutputCaps().get()))
        return VFW_E_CANNOT_CONNECT;
    // An output that already has a peer is connected, so a second connection is refused.
    if (GST_PAD_PEER(microphone->Output()))
        return VFW_E_CANNOT_CONNECT;
    return graph_->Link(microphone, microphone->Output(), last, {}) ? S_OK : VFW_E_CANNOT_CONNECT;
}

HRESULT CaptureGraphBuilder::SetOutputFileName(
    const GUID* type, LPCOLESTR fileName, IBaseFilter** multiplexer, IFileSinkFilter** sink) {
    if (auto injected = platform::InjectedResult("ICaptureGraphBuilder2::SetOutputFileName"))
        return *injected;
    if (!type || !fileName || !multiplexer)
        return E_POINTER;
    // A type with no recording format is E_INVALIDARG, and this check comes before the graph
    // check.
    const RecordingFormat* format = FindRecordingFormat(*type);
    if (!format)
        return E_INVALIDARG;
    if (!graph_)
        return E_UNEXPECTED;
    ComRef<MultiplexerFilter> mux(MultiplexerFilter::Create(*format));
    ComRef<FileWriter> writer(FileWriter::Create(fileName));
    HRESULT result = mux && writer ? S_OK : E_FAIL;
    // The multiplexer is added under the format's filter name and the writer under the file name.
    // Each failure removes whatever this call had already added.
    if (result == S_OK)
        result = graph_->AddFilter(mux.get(), format->filterName);
    if (result == S_OK) {
        result = graph_->AddFilter(writer.get(), fileName);
        if (result != S_OK)
            graph_->RemoveFilter(mux.get());
    }
    if (result == S_OK && !graph_->Link(mux.get(), mux->Output(), writer.get(), {})) {
        graph_->RemoveFilter(writer.get());
        graph_->RemoveFilter(mux.get());
        result = E_FAIL;
    }
    if (result != S_OK)
        return result;
    // The multiplexer is given the writer's Room before either interface is handed out.
    mux->WritesInto(writer->Room());
    *multiplexer = mux.detach();
    // The sink is optional. When it is null, only the multiplexer reference leaves this call.
    if (sink)
        *sink = writer.detach();
    return S_OK;
}

// The escape flag is ignored. Cancelling happens only through the progress callback.
HRESULT CaptureGraphBuilder::CopyCaptureFile(
    LPOLESTR oldFile, LPOLESTR newFile, int, IAMCopyCaptureFileProgress* progress) {
    lastError_.Clear();
    if (auto injected = platform::InjectedResult("ICaptureGraphBuilder2::CopyCaptureFile"))
        return *injected;
    if (!oldFile || !newFile)
        return E_POINTER;
    const std::string from = platform::Utf16ToUtf8(oldFile);
    const std::string to = platform::Utf16ToUtf8(newFile);
    HRESULT result = E_FAIL;
    platform::system::WriteFailure failure = platform::system::WriteFailure::None;
    int error = 0;
    std::string file;
    // The window goes on painting and its timers on ticking while the bytes move.
    platform::window::RunWithProgress(
        kCopyingText, [&](const platform::window::ProgressReport& shown) {
            auto report = [&](int percent) {
                shown(percent);
                // Every percent is shown in the window first. The caller's progress cancels the
                // copy by answering anything other than S_OK, and a null progress never cancels.
                return !progress || progress->Progress(percent) == S_OK;
            };
            result = platform::system::CopyMediaFile(from, to, report, &failure, &error, &file);
        });
    // Any result other than S_OK keeps a reason, including S_FALSE from a cancelled copy.
    if (result != S_OK)
        lastError_.Keep(result,
            platform::Utf8ToUtf16(platform::system::WriteFailureText(failure, error, file)));
    return result;
}

HRESULT CaptureGraphBuilder::GetErrorReason(HRESULT* result, BSTR* reason) {
    return lastError_.Tell(result, reason);
}

} // namespace platform::media::gst
