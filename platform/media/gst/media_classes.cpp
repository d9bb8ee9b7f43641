// The classes the GStreamer backend provides, for CoCreateInstance. They are registered when the
// program starts: the media layer links this file into every program that links the layer, so no
// call has to reach it.
#include "platform/com/class_table.h"
#include "platform/com/com.h"
#include "platform/media/gst/capture_graph_builder.h"
#include "platform/media/gst/device_enumerator.h"
#include "platform/media/gst/graph.h"
#include "platform/media/gst/gst_runtime.h"
#include "platform/media/gst/microphones.h"
#include "platform/media/gst/pipewire_cameras.h"
#include "platform/media/gst/sample_grabber.h"
#include "platform/media/gst/video_compressor.h"
#include "platform/media/gst/video_renderer.h"

namespace platform::com {
namespace {

using namespace platform::media::gst;

// A factory for an object that needs GStreamer running.
template <class Make> ClassFactory WithGstreamer(Make make) {
    return [make]() -> IUnknown* { return EnsureGstreamer() ? make() : nullptr; };
}

void RegisterMediaClasses() {
    constexpr DWORD inProcess = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
    RegisterClass(CLSID_FilterGraph, u"CLSID_FilterGraph", inProcess,
        WithGstreamer([]() -> IUnknown* { return static_cast<IGraphBuilder*>(Graph::Create()); }));
    RegisterClass(CLSID_SampleGrabber, u"CLSID_SampleGrabber", inProcess,
        WithGstreamer(
            []() -> IUnknown* { return static_cast<IBaseFilter*>(SampleGrabber::Create()); }));
    RegisterClass(
        CLSID_CaptureGraphBuilder2, u"CLSID_CaptureGraphBuilder2", inProcess, []() -> IUnknown* {
            return static_cast<ICaptureGraphBuilder2*>(new CaptureGraphBuilder());
        });
    RegisterClass(CLSID_SystemDeviceEnum, u"CLSID_SystemDeviceEnum", CLSCTX_INPROC_SERVER,
        []() -> IUnknown* { return static_cast<ICreateDevEnum*>(new DeviceEnumerator()); });
    RegisterClass(CLSID_VideoRenderer, u"CLSID_VideoRenderer", CLSCTX_INPROC_SERVER,
        WithGstreamer(
            []() -> IUnknown* { return static_cast<IBaseFilter*>(VideoRenderer::Create()); }));
    RegisterClass(CLSID_H264Compressor, u"CLSID_H264Compressor", CLSCTX_INPROC_SERVER,
        WithGstreamer(
            []() -> IUnknown* { return static_cast<IBaseFilter*>(VideoCompressor::Create()); }));
    platform::media::SetPipeWireCameraLister(ListPipeWireCameras);
    platform::media::SetMicrophoneLister(ListMachineMicrophones);
}

const bool registered = (RegisterMediaClasses(), true);

} // namespace

} // namespace platform::com
