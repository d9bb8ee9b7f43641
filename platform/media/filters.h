// The filter graph and its filters: the interfaces through which the application builds, runs and
// records the camera's picture.
#pragma once

#include "platform/com/unknown.h"
#include "platform/media/guids.h"
#include "platform/media/media_types.h"

// A filter: the device source, the Sample Grabber, the video renderer, the AVI multiplexer or the
// file writer. A filter belongs to at most one graph.
struct IBaseFilter : IUnknown {
    static constexpr const IID& iid = IID_IBaseFilter;
};

struct IGraphBuilder : IUnknown {
    static constexpr const IID& iid = IID_IGraphBuilder;
    // Adds `filter` to the graph under `name` (a null name gets a generated one); the graph holds a
    // reference until it is destroyed or the filter removed. E_POINTER for a null filter,
    // VFW_E_NOT_FOUND for a filter the graph cannot take (one in another graph).
    virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
    // Takes `filter` out of the graph, unlinking it, and drops the graph's reference. The graph
    // must be stopped. VFW_E_NOT_FOUND when the filter is not in this graph.
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
};

// Run control of a graph. Reached through IGraphBuilder::QueryInterface.
struct IMediaControl : IUnknown {
    static constexpr const IID& iid = IID_IMediaControl;
    // Sets the graph running: S_OK when it runs, S_FALSE while the change is still under way, a
    // failure when it cannot run; HRESULT_DEVICE_NOT_CONNECTED, with nothing queued, when its
    // camera failed in an earlier run (the graph told it then; a new graph opens the camera again).
    virtual HRESULT Run() = 0;
    // Stops the graph. A graph that records finishes its file (the multiplexer writes its index)
    // before Stop returns.
    virtual HRESULT Stop() = 0;
    // Waits up to `timeoutMs` for a pending state change and stores the state: S_OK when it is
    // complete, VFW_S_STATE_INTERMEDIATE while it is not, VFW_S_CANT_CUE for a paused live graph,
    // E_FAIL when a filter failed.
    virtual HRESULT GetState(LONG timeoutMs, OAFilterState* state) = 0;
};

// Events of a graph: what happened to it while it ran, queued for the application. Reached through
// IGraphBuilder::QueryInterface.
struct IMediaEventEx : IUnknown {
    static constexpr const IID& iid = IID_IMediaEventEx;
    // Posts `message` (wParam 0, lParam `instanceData`) to `window` each time an event is queued;
    // a null window stops the messages. Events queue whether or not a window is told.
    virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) = 0;
    // Takes the oldest event: its code and two parameters (see the codes below); E_ABORT when none
    // comes within `timeoutMs` (0: do not wait). FreeEventParams must be called for each event.
    virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) = 0;
    // Frees what an event's parameters hold (the text of EC_ERRORABORTEX).
    virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
};

// The graph stopped because a filter failed. param1: the result code; param2: a BSTR saying why
// (freed by FreeEventParams), or null.
constexpr LONG EC_ERRORABORTEX = 0x45;
// A recording branch stopped because its file could not take more, while the rest of the graph
// runs on. param1: the result code (HRESULT_FROM_WIN32(ERROR_DISK_FULL), ERROR_FILE_TOO_LARGE or
// ERROR_WRITE_FAULT); param2: 0. The file holds everything up to then, finished.
constexpr LONG EC_STREAM_ERROR_STOPPED = 0x06;

constexpr HRESULT E_ABORT = MakeHresult(0x80004004);
constexpr HRESULT HRESULT_DISK_FULL = MakeHresult(0x80070070);
constexpr HRESULT HRESULT_FILE_TOO_LARGE = MakeHresult(0x800700DF);
constexpr HRESULT HRESULT_WRITE_FAULT = MakeHresult(0x8007001D);
constexpr HRESULT HRESULT_DEVICE_NOT_CONNECTED = MakeHresult(0x8007048F);

// The video renderer's window. Reached through IGraphBuilder::QueryInterface once a renderer is in
// the graph (E_NOINTERFACE before).
struct IVideoWindow : IUnknown {
    static constexpr const IID& iid = IID_IVideoWindow;
    // The video's size in pixels; VFW_E_NOT_CONNECTED while the renderer is not connected,
    // E_POINTER for a null argument.
    virtual HRESULT get_Width(LONG* width) = 0;
    virtual HRESULT get_Height(LONG* height) = 0;
    // Makes the video window a child of `owner` (a dialog's window handle); 0 detaches it.
    virtual HRESULT put_Owner(OAHWND owner) = 0;
    // WS_CHILD | WS_CLIPSIBLINGS is what a video window inside a dialog takes.
    virtual HRESULT put_WindowStyle(LONG style) = 0;
    // Places the video window inside its owner's client area.
    virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
    virtual HRESULT SetWindowForeground(LONG focus) = 0;
    virtual HRESULT put_Visible(LONG visible) = 0;
};

// The video renderer's picture flipped left to right, as a mirror shows it; what the renderer gets
// (and every other branch of the graph) stays as it is. Reached through
// IGraphBuilder::QueryInterface once a renderer is in the graph (E_NOINTERFACE before), or through
// the renderer itself. Off when the renderer is made.
struct IVideoMirror : IUnknown {
    static constexpr const IID& iid = IID_IVideoMirror;
    // OATRUE flips the picture from the next frame on, OAFALSE shows it as it comes.
    virtual HRESULT put_Mirror(LONG mirror) = 0;
    // E_POINTER for a null argument.
    virtual HRESULT get_Mirror(LONG* mirror) = 0;
};

// The file writer of a recording.
struct IFileSinkFilter : IUnknown {
    static constexpr const IID& iid = IID_IFileSinkFilter;
    // Stores in *fileName a copy of the file's path (CoTaskMemAlloc; the caller frees it).
    virtual HRESULT GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) = 0;
};

// Progress of the copy of a take; the application passes none.
struct IAMCopyCaptureFileProgress : IUnknown {
    static constexpr const IID& iid = IID_IAMCopyCaptureFileProgress;
    // Called with the percentage done; a result other than S_OK cancels the copy.
    virtual HRESULT Progress(int percent) = 0;
};

struct ICaptureGraphBuilder2 : IUnknown {
    static constexpr const IID& iid = IID_ICaptureGraphBuilder2;
    // The graph that RenderStream and SetOutputFileName work on. E_POINTER for null.
    virtual HRESULT SetFiltergraph(IGraphBuilder* graph) = 0;
    // Connects the output of `source` of pin category `category` (PIN_CATEGORY_PREVIEW or
    // PIN_CATEGORY_CAPTURE) through `intermediate` (may be null) to `sink`, converting where the
    // intermediate filter's media type needs it. `type` must be null. VFW_E_CANNOT_CONNECT when the
    // source cannot deliver what the intermediate or sink needs (nothing is linked then).
    virtual HRESULT RenderStream(const GUID* category, const GUID* type, IUnknown* source,
        IBaseFilter* intermediate, IBaseFilter* sink)
        = 0;
    // Adds to the graph a multiplexer for the file format `type` (MEDIASUBTYPE_Avi; E_INVALIDARG
    // for one no multiplexer writes) and a file writer on `fileName`, linked, and returns both. The
    // writer creates its file only when the graph runs.
    virtual HRESULT SetOutputFileName(
        const GUID* type, LPCOLESTR fileName, IBaseFilter** multiplexer, IFileSinkFilter** sink)
        = 0;
    // Copies the media data of the finished take `oldFile` into `newFile` (replaced).
    // S_OK when done, S_FALSE when `progress` cancelled it, E_INVALIDARG when either file cannot be
    // opened, E_OUTOFMEMORY, E_POINTER for a null name, E_FAIL when the copy cannot complete (the
    // target is removed then).
    virtual HRESULT CopyCaptureFile(
        LPOLESTR oldFile, LPOLESTR newFile, int allowEscAbort, IAMCopyCaptureFileProgress* progress)
        = 0;
};

// A compressor filter's settings (CLSID_H264Compressor), set before the graph runs.
struct IAMVideoCompression : IUnknown {
    static constexpr const IID& iid = IID_IAMVideoCompression;
    // 0 (the smallest file) to 1 (the best picture); 0.5 until set. E_INVALIDARG outside that.
    virtual HRESULT put_Quality(double quality) = 0;
    // E_POINTER for a null argument.
    virtual HRESULT get_Quality(double* quality) = 0;
};

// Writes a finished take into a file of another container without encoding it again; the capture
// graph builder answers it. Why it failed is told through IErrorReason.
struct ICaptureFileRemux : IUnknown {
    static constexpr const IID& iid = IID_ICaptureFileRemux;
    // Writes the streams of the Matroska take `oldFile` into `newFile` (replaced only when
    // complete) as the container `subtype` (MEDIASUBTYPE_MP4: its index at the front), with the
    // progress window of a long copy. S_OK when done, E_POINTER for a null argument, E_INVALIDARG
    // for a subtype it cannot write, E_FAIL when it cannot complete (the target is left as it was).
    virtual HRESULT RemuxCaptureFile(LPOLESTR oldFile, LPOLESTR newFile, const GUID* subtype) = 0;
};

// The Sample Grabber: converts to the media type it is given and keeps a copy of the newest frame.
struct ISampleGrabber : IUnknown {
    static constexpr const IID& iid = IID_ISampleGrabber;
    // The type its input must connect with. Video RGB24 makes frames 24-bit BGR rows bottom-up,
    // each padded to 4 bytes: the layout a bitmap file holds. Other types give E_INVALIDARG.
    virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* type) = 0;
    // The connected type; its format block (a VIDEOINFOHEADER, CoTaskMemAlloc) belongs to the
    // caller. VFW_E_NOT_CONNECTED while the input is not connected.
    virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type) = 0;
    // Whether it keeps a copy of each frame for GetCurrentBuffer.
    virtual HRESULT SetBufferSamples(BOOL buffer) = 0;
    // Copies the newest frame into `buffer`, *bufferSize bytes long, and sets *bufferSize to the
    // frame's size. A null buffer only reports the size. E_INVALIDARG when the buffer is too small,
    // VFW_E_WRONG_STATE when no frame has come (or buffering is off), E_POINTER for a null size.
    virtual HRESULT GetCurrentBuffer(LONG* bufferSize, LONG* buffer) = 0;
};

constexpr HRESULT VFW_E_WRONG_STATE = MakeHresult(0x80040227);
