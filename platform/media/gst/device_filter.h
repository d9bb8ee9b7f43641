// The filter of one camera: its source feeds a tee, from which each connection takes an output of
// its own (a preview output decodes MJPEG and never holds the camera up; a capture output carries
// the camera's own format). The filter holds the camera for as long as it lives.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/error_reason.h"
#include "platform/media/camera_controls.h"
#include "platform/media/camera_list.h"
#include "platform/media/gst/device_hold.h"
#include "platform/media/gst/filter.h"
#include "platform/media/gst/filter_roles.h"
#include "platform/media/gst/media_object.h"
#include "platform/media/stream_config.h"
#include "platform/media/v4l2/v4l2_controls.h"

namespace platform::media::gst {

class DeviceFilter final : public MediaObject<GstFilter, IAMStreamConfig, IAMCameraControlSet,
                               IErrorReason, ICameraOutputs> {
public:
    enum class OutputKind { Preview, Capture };

    // A filter of `camera` taking over `hold`, or null when its elements cannot be made.
    static DeviceFilter* Create(const CameraDescription& camera, DeviceHold hold);

    GstElement* Element() const override { return bin_.get(); }
    // A camera the test seam made fail stays failed, as an unplugged one does.
    HRESULT PrepareToRun() override;

    // The caps an output of `kind` sends.
    CapsHandle OutputCaps(OutputKind kind) const;
    // The picture the camera delivers.
    StreamFormat Format() const;
    // A new output of `kind`: a pad of the filter's bin, or null.
    GstPad* AddOutput(OutputKind kind);
    // The outputs as the graph asks for them (ICameraOutputs): an unlinked output from AddOutput
    // taken away, the capture outputs ended and resumed, an element found in them.
    void RemoveOutput(GstPad* output) override;
    bool EndCaptureOutputs() override;
    void ResumeOutputs() override;
    bool HasCaptureOutput() const;
    bool InCaptureOutput(const GstElement* element) const override;

    // For the test seam: makes the live filter of camera `identity` fail as an unplugged camera
    // does: its source posts an error saying `reason` and delivers nothing more. False when no
    // filter of that camera is alive.
    static bool FailLiveCamera(const std::string& identity, const std::string& reason);

    // The camera's modes (device_stream_config.cpp). A mode set here is the camera's mode for the
    // next graph built on it; a connected filter goes on delivering the mode it was made in, one
    // not connected yet delivers the new one.
    HRESULT SetFormat(AM_MEDIA_TYPE* type) override;
    HRESULT GetFormat(AM_MEDIA_TYPE** type) override;
    HRESULT GetNumberOfCapabilities(int* count, int* size) override;
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;

    // The camera's own controls (device_camera_controls.cpp), offered for a V4L2 camera (the list
    // read from the driver at GetCount, with each control's flags as they are then) and for a
    // virtual camera (brightness, contrast, saturation, a flip and a colour effect).
    HRESULT GetCount(LONG* count) override;
    HRESULT GetInfo(LONG index, CameraControlInfo* info) override;
    HRESULT GetMenuItemName(LONG id, LONG value, BSTR* name) override;
    HRESULT Get(LONG id, LONG* value) override;
    HRESULT Set(LONG id, LONG value) override;

    // Why the driver refused the last SetFormat or Set, or why the camera cannot run.
    HRESULT GetErrorReason(HRESULT* result, BSTR* reason) override;

protected:
    bool Offers(REFIID iid) const override;

private:
    struct Output;

    DeviceFilter(const CameraDescription& camera, DeviceHold hold);
    ~DeviceFilter() override;
    bool Build();
    bool BuildOutput(Output& output);
    void FailStreaming(const std::string& reason);
    static GstPadProbeReturn DropAfterFailure(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    const std::vector<CaptureMode>& Modes();
    bool ReplaceSource(const CaptureMode& mode);
    int64_t VirtualValue(uint32_t id) const;
    std::string SetVirtualControl(uint32_t id, int64_t value);
    // Keeps the driver's refusal of a mode or control (none when empty) as the last error.
    void KeepRefusal(const std::string& refusal);

    CameraDescription camera_;
    DeviceHold hold_;
    ElementHandle bin_;
    ElementHandle tee_;
    std::vector<std::unique_ptr<Output>> outputs_;
    int outputsMade_ = 0;
    std::string failure_; // set once the test seam made the camera fail
    std::atomic<bool> failureTold_ { false };
    std::vector<CaptureMode> modes_; // read from the driver on first use
    bool modesRead_ = false;
    ErrorReason lastError_;
    std::vector<V4l2Control> controls_;
    std::map<uint32_t, int64_t> virtualValues_; // a virtual camera's controls set so far
};

} // namespace platform::media::gst
