// The device filter's modes: what the camera offers, and the mode its next graph is built in.
#include <cstring>

#include "platform/com/com.h"
#include "platform/com/utf8.h"
#include "platform/media/camera_modes.h"
#include "platform/media/gst/camera_source.h"
#include "platform/media/gst/device_filter.h"
#include "platform/media/guids.h"
#include "platform/media/pixel_formats.h"

namespace platform::media::gst {
namespace {

// REFERENCE_TIME counts 100-nanosecond units.
constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;

// Allocated with CoTaskMemAlloc for the caller to free. Null when allocation fails.
AM_MEDIA_TYPE* NewMediaType(const CaptureMode& mode) {
    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (type)
        *type = MediaTypeOfMode(mode);
    return type;
}

// Each mode is a single size and rate, so every minimum equals its maximum.
VIDEO_STREAM_CONFIG_CAPS CapsOfMode(const CaptureMode& mode) {
    VIDEO_STREAM_CONFIG_CAPS caps {};
    caps.guid = FORMAT_VideoInfo;
    caps.InputSize = { mode.width, mode.height };
    caps.MinCroppingSize = caps.InputSize;
    caps.MaxCroppingSize = caps.InputSize;
    caps.MinOutputSize = caps.InputSize;
    caps.MaxOutputSize = caps.InputSize;
    // Multiplying before dividing keeps precision. Example: 30/1 gives 333333, and 30000/1001
    // gives 10010000000 / 30000 = 333666.
    caps.MinFrameInterval = kUnitsPerSecond * mode.fpsDenominator / mode.fpsNumerator;
    caps.MaxFrameInterval = caps.MinFrameInterval;
    return caps;
}

} // namespace

const std::vector<CaptureMode>& DeviceFilter::Modes() {
    // modesRead_ caches even an empty list, so the driver is asked once per filter.
    if (!modesRead_) {
        modes_ = OfferedModes(camera_);
        modesRead_ = true;
    }
    return modes_;
}

HRESULT DeviceFilter::SetFormat(AM_MEDIA_TYPE* type) {
    if (!type)
        return E_POINTER;
    // Modes change only while the bin is in NULL.
    if (GST_STATE(bin_.get()) > GST_STATE_NULL)
        return VFW_E_NOT_STOPPED;
    const std::optional<CaptureMode> asked = ModeOfMediaType(*type);
    const CaptureMode* offered = nullptr;
    // The match is searched among the offered modes, so offered points into modes_. The last match
    // wins.
    for (const CaptureMode& mode : Modes()) {
        if (asked && IsSameMode(mode, *asked))
            offered = &mode;
    }
    if (!offered)
        return VFW_E_INVALIDMEDIATYPE;
    const std::string refusal = RefusalOfMode(camera_, *offered);
    // The refusal becomes the last error, or clears it when empty.
    KeepRefusal(refusal);
    if (!refusal.empty()) {
        // The driver is back in the mode this filter delivers.
        if (camera_.kind == CameraDescription::Kind::V4l2)
            RefusalOfMode(camera_, camera_.mode);
        return E_FAIL;
    }
    // Kept under the camera's identity for the next graph, whether or not this filter can switch.
    KeepChosenMode(camera_.identity, *offered);
    // A filter not connected yet delivers the new mode itself.
    if (outputs_.empty() && !ReplaceSource(*offered))
        return E_FAIL;
    return S_OK;
}

// camera_ changes only once the new source is linked, so Format and OutputCaps keep the old mode
// when linking fails. The old source leaves the bin first, so the name "source" is free.
bool DeviceFilter::ReplaceSource(const CaptureMode& mode) {
    CameraDescription camera = camera_;
    camera.mode = mode;
    ElementHandle source = MakeCameraSource(camera);
    if (!source)
        return false;
    GstBin* bin = GST_BIN(bin_.get());
    ElementHandle old = ElementHandle::Adopt(gst_bin_get_by_name(bin, "source"));
    if (old) {
        gst_element_unlink(old.get(), tee_.get());
        gst_element_set_state(old.get(), GST_STATE_NULL);
        gst_bin_remove(bin, old.get());
    }
    gst_bin_add(bin, source.get());
    if (!gst_element_link(source.get(), tee_.get()))
        return false;
    camera_ = std::move(camera);
    return true;
}

HRESULT DeviceFilter::GetFormat(AM_MEDIA_TYPE** type) {
    if (!type)
        return E_POINTER;
    *type = NewMediaType(camera_.mode);
    if (!*type)
        return E_OUTOFMEMORY;
    // A camera without an RGB path tells the format it really delivers, by its V4L2 code.
    if (!camera_.rgbPath) {
        (*type)->subtype
            = camera_.unshowableFourCc ? FourCcSubtype(camera_.unshowableFourCc) : GUID_NULL;
    }
    return S_OK;
}

HRESULT DeviceFilter::GetNumberOfCapabilities(int* count, int* size) {
    if (!count || !size)
        return E_POINTER;
    *count = static_cast<int>(Modes().size());
    *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

HRESULT DeviceFilter::GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) {
    if (!type || !caps)
        return E_POINTER;
    // S_FALSE when there are no modes at all, E_INVALIDARG when the index is out of range of a
    // non-empty list.
    if (index < 0 || size_t(index) >= Modes().size())
        return Modes().empty() ? S_FALSE : E_INVALIDARG;
    const CaptureMode& mode = Modes()[size_t(index)];
    const VIDEO_STREAM_CONFIG_CAPS limits = CapsOfMode(mode);
    // caps must hold the size GetNumberOfCapabilities reports.
    std::memcpy(caps, &limits, sizeof limits);
    *type = NewMediaType(mode);
    return *type ? S_OK : E_OUTOFMEMORY;
}

} // namespace platform::media::gst
