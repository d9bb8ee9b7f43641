/*
 * Maps the interface ids the media objects hand out to printable names, which
 * MediaObject::QueryInterface uses to ask the QueryInterface fault point by name.
 */
#include <array>
#include <utility>

#include "platform/media/camera_controls.h"
#include "platform/media/devices.h"
#include "platform/media/filters.h"
#include "platform/media/gst/media_object.h"
#include "platform/media/stream_config.h"

namespace platform::media::gst {

std::u16string_view InterfaceName(REFIID iid) {
    // The declared size must match the number of entries: fewer slots fail to compile, and extra
    // ones would hold null id pointers that the loop dereferences.
    static const std::array<std::pair<const IID*, std::u16string_view>, 19> names { {
        { &IID_IUnknown, u"IID_IUnknown" },
        { &IID_IBaseFilter, u"IID_IBaseFilter" },
        { &IID_IGraphBuilder, u"IID_IGraphBuilder" },
        { &IID_IMediaControl, u"IID_IMediaControl" },
        { &IID_IVideoWindow, u"IID_IVideoWindow" },
        { &IID_IVideoMirror, u"IID_IVideoMirror" },
        { &IID_IMediaEventEx, u"IID_IMediaEventEx" },
        { &IID_ICaptureGraphBuilder2, u"IID_ICaptureGraphBuilder2" },
        { &IID_ISampleGrabber, u"IID_ISampleGrabber" },
        { &IID_IFileSinkFilter, u"IID_IFileSinkFilter" },
        { &IID_IAMStreamConfig, u"IID_IAMStreamConfig" },
        { &IID_IAMCameraControlSet, u"IID_IAMCameraControlSet" },
        { &IID_ICreateDevEnum, u"IID_ICreateDevEnum" },
        { &IID_IEnumMoniker, u"IID_IEnumMoniker" },
        { &IID_IMoniker, u"IID_IMoniker" },
        { &IID_IPropertyBag, u"IID_IPropertyBag" },
        { &IID_IAMCopyCaptureFileProgress, u"IID_IAMCopyCaptureFileProgress" },
        { &IID_IAMVideoCompression, u"IID_IAMVideoCompression" },
        { &IID_ICaptureFileRemux, u"IID_ICaptureFileRemux" },
    } };
    // A linear scan that compares ids by value, so an equal id from any source matches.
    for (const auto& [known, name] : names) {
        if (*known == iid)
            return name;
    }
    // An unknown id yields an empty view, so QueryInterface skips the fault point and goes
    // straight to the Offers check.
    return {};
}

} // namespace platform::media::gst
