/*
 * Helpers for the media tests that build the application's DirectShow-style preview graph and read
 * frames back while the Qt event loop runs. PreviewGraph's constructor chains each creation and
 * link step through one HRESULT, so the first failure skips every later step; Run and WaitForFrame
 * then expect a graph whose `rendered` is S_OK. WaitUntil is the one waiting primitive: Pump,
 * WaitForFrame and the tests poll through it, so queued events are delivered while they wait.
 * AsBitmapFile needs a grabber that is still connected, because it reads the header from the
 * connected media type.
 */
#include "media_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstring>

namespace camlark::test {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // `done` is checked before the clock, so a condition that already holds returns true even with
    // a zero timeout.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Events are processed for at most 20 ms at a time, so a satisfied condition is seen
        // within about that long.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void Pump(int ms) {
    // The condition never holds, so this always runs the loop for the whole `ms` and the result is
    // dropped.
    WaitUntil([] { return false; }, ms);
}

platform::testing::VirtualCamera Camera(const std::string& name, int width, int height,
    const std::string& pattern, const std::string& format) {
    platform::testing::VirtualCamera camera;
    camera.name = name;
    camera.width = width;
    camera.height = height;
    camera.pattern = pattern;
    camera.format = format;
    return camera;
}

HRESULT MonikerAt(int index, Ref<IMoniker>& moniker) {
    Ref<ICreateDevEnum> devices;
    Ref<IEnumMoniker> enumeration;
    HRESULT result = Create(CLSID_SystemDeviceEnum, devices);
    if (result == S_OK)
        result = devices->CreateClassEnumerator(
            CLSID_VideoInputDeviceCategory, enumeration.receive(), 0);
    // `Next` is called `index + 1` times, so index 0 takes the first camera. With fewer cameras,
    // `Next` returns a code other than S_OK, the loop stops, and that code is returned to the
    // caller.
    for (int i = 0; result == S_OK && i <= index; ++i)
        result = enumeration->Next(1, moniker.receive(), nullptr);
    return result;
}

PreviewGraph::PreviewGraph(int index) {
    // The graph, the grabber and the builder are created with this context; the renderer uses
    // Create's default context.
    constexpr DWORD inProcess = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
    AM_MEDIA_TYPE wanted {};
    wanted.majortype = MEDIATYPE_Video;
    wanted.subtype = MEDIASUBTYPE_RGB24;
    wanted.formattype = FORMAT_VideoInfo;
    Ref<IMoniker> moniker;
    HRESULT result = Create(CLSID_FilterGraph, graph, inProcess);
    if (result == S_OK)
        result = Create(CLSID_SampleGrabber, grabberFilter, inProcess);
    if (result == S_OK)
        result = grabberFilter->QueryInterface(IID_ISampleGrabber, grabber.receiveVoid());
    if (result == S_OK)
        result = grabber->SetMediaType(&wanted);
    if (result == S_OK)
        result = graph->AddFilter(grabberFilter.get(), u"Sample Grabber");
    if (result == S_OK)
        result = Create(CLSID_CaptureGraphBuilder2, builder, inProcess);
    if (result == S_OK)
        result = builder->SetFiltergraph(graph.get());
    if (result == S_OK)
        result = graph->QueryInterface(IID_IMediaControl, control.receiveVoid());
    if (result == S_OK)
        result = MonikerAt(index, moniker);
    if (result == S_OK)
        result = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, device.receiveVoid());
    if (result == S_OK)
        result = graph->AddFilter(device.get(), u"Device Filter");
    if (result == S_OK)
        result = Create(CLSID_VideoRenderer, renderer);
    if (result == S_OK)
        result = graph->AddFilter(renderer.get(), u"Video Renderer");
    // `built` covers only the steps above. If any of them failed, RenderStream is never called and
    // `rendered` keeps its E_FAIL.
    built = result;
    if (result == S_OK) {
        rendered = builder->RenderStream(
            &PIN_CATEGORY_PREVIEW, nullptr, device.get(), grabberFilter.get(), renderer.get());
    }
    // Buffering is switched on whenever the grabber interface was obtained, even if a later step
    // failed.
    if (grabber)
        grabber->SetBufferSamples(TRUE);
}

HRESULT PreviewGraph::Run() {
    HRESULT result = control->Run();
    // S_FALSE means the graph is still changing state. Any other code, success or failure, is
    // passed straight back.
    if (result != S_FALSE)
        return result;
    OAFilterState state = State_Stopped;
    // The state is awaited for up to 10 s, and Run is called again once the change has finished.
    result = control->GetState(10000, &state);
    return result == S_OK ? control->Run() : result;
}

std::vector<uint8_t> PreviewGraph::WaitForFrame(int timeoutMs) {
    LONG size = 0;
    // A null buffer only asks for the size, and it gives VFW_E_WRONG_STATE until a sample has been
    // kept.
    if (!WaitUntil([&] { return grabber->GetCurrentBuffer(&size, nullptr) == S_OK; }, timeoutMs))
        return {};
    std::vector<uint8_t> frame(static_cast<size_t>(size));
    // The grabber writes into a LONG pointer, so the byte vector is handed over through a cast.
    if (grabber->GetCurrentBuffer(&size, reinterpret_cast<LONG*>(frame.data())) != S_OK)
        return {};
    // The second call may report a different size from the first, so the vector is trimmed to the
    // size just written.
    frame.resize(static_cast<size_t>(size));
    return frame;
}

std::vector<uint8_t> AsBitmapFile(ISampleGrabber* grabber, const std::vector<uint8_t>& frame) {
    AM_MEDIA_TYPE type {};
    if (grabber->GetConnectedMediaType(&type) != S_OK)
        return {};
    BITMAPFILEHEADER header {};
    header.bfType = 0x4D42;
    // 54 bytes is the 14-byte file header followed by the 40-byte bitmap information header.
    header.bfSize = static_cast<DWORD>(frame.size() + 54);
    header.bfOffBits = 54;
    std::vector<uint8_t> file(54 + frame.size());
    std::memcpy(file.data(), &header, 14);
    // In a VIDEOINFOHEADER, bmiHeader starts 48 bytes in: two 16-byte RECTs, two DWORD rates and
    // an 8-byte frame time.
    std::memcpy(file.data() + 14, type.pbFormat + 48, 40);
    std::memcpy(file.data() + 54, frame.data(), frame.size());
    FreeMediaType(type);
    return file;
}

} // namespace camlark::test
