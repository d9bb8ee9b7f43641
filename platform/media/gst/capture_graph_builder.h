// The capture graph builder: connects a camera's preview or capture output to the filters after
// it, adds a recording's multiplexer and file writer, and copies a finished take.
#pragma once

#include "platform/com/com_ref.h"
#include "platform/com/error_reason.h"
#include "platform/media/filters.h"
#include "platform/media/gst/media_object.h"

namespace platform::media::gst {

class AudioSourceFilter;
class Graph;

class CaptureGraphBuilder final
    : public MediaObject<ICaptureGraphBuilder2, IErrorReason, ICaptureFileRemux> {
public:
    CaptureGraphBuilder() = default;

    // E_POINTER for null, E_INVALIDARG for a graph not made by this layer.
    HRESULT SetFiltergraph(IGraphBuilder* graph) override;
    // The format is decided here, from the camera's mode, as the link is made.
    HRESULT RenderStream(const GUID* category, const GUID* type, IUnknown* source,
        IBaseFilter* intermediate, IBaseFilter* sink) override;
    HRESULT SetOutputFileName(const GUID* type, LPCOLESTR fileName, IBaseFilter** multiplexer,
        IFileSinkFilter** sink) override;
    HRESULT CopyCaptureFile(LPOLESTR oldFile, LPOLESTR newFile, int allowEscAbort,
        IAMCopyCaptureFileProgress* progress) override;
    // Its progress window is the copy's (capture_file_remux.cpp).
    HRESULT RemuxCaptureFile(LPOLESTR oldFile, LPOLESTR newFile, const GUID* subtype) override;
    // Why the last CopyCaptureFile or RemuxCaptureFile failed: the disk is full, say, and the file
    // with Linux's words for the error.
    HRESULT GetErrorReason(HRESULT* result, BSTR* reason) override;

private:
    ~CaptureGraphBuilder() override = default;
    HRESULT RenderSound(
        bool preview, AudioSourceFilter* microphone, IBaseFilter* intermediate, IBaseFilter* sink);

    ComRef<Graph> graph_;
    ErrorReason lastError_;
};

} // namespace platform::media::gst
