// The parts of the preview graph that the start-up construction and the device switch build alike:
// the graph with its Sample Grabber and builder, and the renderer branch behind the device.
#include <cstring>

#include "devices/device_report.h"
#include "platform/com/com.h"
#include "platform/com/com_ref.h"
#include "preview/picture_place.h"
#include "shell/capture_dialog.h"

namespace {

constexpr DWORD kInProcess = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;

} // namespace

bool CCaptureDialog::CreatePreviewObjects() {
    HRESULT result = CoCreateInstance(CLSID_FilterGraph, nullptr, kInProcess, IID_IGraphBuilder,
        reinterpret_cast<void**>(&m_graph));
    if (result != S_OK) {
        ReportCreateInstanceError(result);
        return false;
    }
    result = CoCreateInstance(CLSID_SampleGrabber, nullptr, kInProcess, IID_IBaseFilter,
        reinterpret_cast<void**>(&m_grabberFilter));
    if (result != S_OK) {
        ReportCreateInstanceError(result);
        return false;
    }
    if (m_grabberFilter->QueryInterface(
            IID_ISampleGrabber, reinterpret_cast<void**>(&m_sampleGrabber))
        != S_OK) {
        ShowError(u"The ISampleGrabber interface is not supported.");
        return false;
    }
    FreeMediaType(m_mediaType);
    std::memset(&m_mediaType, 0, sizeof(m_mediaType));
    m_mediaType.majortype = MEDIATYPE_Video;
    m_mediaType.subtype = MEDIASUBTYPE_RGB24;
    m_mediaType.formattype = FORMAT_VideoInfo;
    if (m_sampleGrabber->SetMediaType(&m_mediaType) != S_OK) {
        ShowError(
            u"The system can not specify the media type for the connection on the input pin of "
            u"the Sample Grabber.");
        return false;
    }
    result = m_graph->AddFilter(m_grabberFilter, u"Sample Grabber");
    if (result != S_OK) {
        ReportAddFilterError(result);
        return false;
    }
    result = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, kInProcess,
        IID_ICaptureGraphBuilder2, reinterpret_cast<void**>(&m_previewBuilder));
    if (result != S_OK) {
        ReportCreateInstanceError(result);
        return false;
    }
    result = m_previewBuilder->SetFiltergraph(m_graph);
    if (result != S_OK) {
        ReportSetFiltergraphError(result);
        return false;
    }
    if (m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_mediaControl))
        != S_OK) {
        ShowError(u"The IMediaControl interface is not supported.");
        return false;
    }
    if (m_graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_mediaEvent))
        != S_OK) {
        ShowError(u"The IMediaEventEx interface is not supported.");
        return false;
    }
    // What goes wrong while the graph runs (a camera unplugged, a full disk) comes as a message.
    if (m_mediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(m_hWnd), WM_GRAPHNOTIFY, 0)
        != S_OK) {
        ShowError(u"The system can not register the window for the events of the filter graph.");
        return false;
    }
    return true;
}

bool CCaptureDialog::ConnectPreview(IPropertyBag* propertyBag) {
    ApplyKeptMode(propertyBag);
    ComRef<IBaseFilter> renderer;
    HRESULT result = CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER,
        IID_IBaseFilter, renderer.receiveVoid());
    if (result != S_OK) {
        ReportCreateInstanceError(result);
        return false;
    }
    result = m_graph->AddFilter(renderer.get(), u"Video Renderer");
    if (result != S_OK) {
        ReportAddFilterError(result);
        return false;
    }
    ApplyKeptMirror(renderer.get());
    m_previewBuilder->RenderStream(
        &PIN_CATEGORY_PREVIEW, nullptr, m_deviceFilter, m_grabberFilter, renderer.get());

    SetWindowText(ReadDeviceInfo(propertyBag));
    result = m_sampleGrabber->GetConnectedMediaType(&m_mediaType);
    if (result != S_OK) {
        // The grabber is left unconnected only by a picture it cannot take.
        if (result == VFW_E_NOT_CONNECTED)
            ShowError(UnshowableCameraText(m_friendlyName, m_deviceFilter));
        return false;
    }
    if (m_sampleGrabber->SetBufferSamples(TRUE) != S_OK)
        return false;
    if (m_graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&m_videoWindow))
        != S_OK) {
        ShowError(u"The IVideoWindow interface is not supported.");
        return false;
    }
    result = m_videoWindow->get_Height(&m_videoHeight);
    if (result != S_OK) {
        ReportVideoWindowError(result);
        return false;
    }
    result = m_videoWindow->get_Width(&m_videoWidth);
    if (result != S_OK) {
        ReportVideoWindowError(result);
        return false;
    }
    // The client area takes the video's size, at the work area's corner, above every window that
    // is not topmost; a video whose window is larger than the work area is scaled to fit it.
    const RECT place = PicturePlace(*this, m_videoWidth, m_videoHeight).window;
    SetWindowPos(&CWnd::wndTopMost, place.left, place.top, place.right - place.left,
        place.bottom - place.top, SWP_SHOWWINDOW);
    return true;
}
