// Helpers of the media tests: owned interface references, waiting on the event loop, and the
// preview graph built the way the application builds it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/com_ref.h"
#include "platform/media/devices.h"
#include "platform/media/filters.h"
#include "platform/testing/virtual_cameras.h"

namespace camlark::test {

// One reference to an interface, released when the holder goes.
template <class I> using Ref = ComRef<I>;

// Creates `clsid` as interface I with the context the application uses for it.
template <class I>
HRESULT Create(REFCLSID clsid, Ref<I>& into, DWORD context = CLSCTX_INPROC_SERVER) {
    return CoCreateInstance(clsid, nullptr, context, IidOf<I>(), into.receiveVoid());
}

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
// Runs the event loop for `ms`.
void Pump(int ms);

// A virtual camera of the given name, size and pattern.
platform::testing::VirtualCamera Camera(const std::string& name, int width = 320, int height = 240,
    const std::string& pattern = "smpte", const std::string& format = "YUY2");

// The moniker of camera `index` of a fresh enumeration.
HRESULT MonikerAt(int index, Ref<IMoniker>& moniker);

// The preview graph as the application builds it: device → Sample Grabber → video renderer.
struct PreviewGraph {
    Ref<IGraphBuilder> graph;
    Ref<IBaseFilter> grabberFilter;
    Ref<ISampleGrabber> grabber;
    Ref<ICaptureGraphBuilder2> builder;
    Ref<IMediaControl> control;
    Ref<IBaseFilter> device;
    Ref<IBaseFilter> renderer;
    // The result of each step, failing at the first that does not give S_OK, and RenderStream's.
    HRESULT built = E_FAIL;
    HRESULT rendered = E_FAIL;

    // Builds it on camera `index`.
    explicit PreviewGraph(int index = 0);
    // Runs the graph as the application does: Run, and on S_FALSE wait for the state.
    HRESULT Run();
    // The grabber's newest frame (bottom-up rows), or empty when none came within `timeoutMs`.
    std::vector<uint8_t> WaitForFrame(int timeoutMs = 5000);
};

// The frame behind a bitmap file header and the connected type's bitmap information header: the
// bytes of a BMP file.
std::vector<uint8_t> AsBitmapFile(ISampleGrabber* grabber, const std::vector<uint8_t>& frame);

} // namespace camlark::test
