#include "platform/media/gst/recording_formats.h"

#include <array>

#include "platform/media/guids.h"

namespace platform::media::gst {
namespace {

// The OpenDML index keeps recordings past 1 GB and 4 GB readable.
void ConfigureAvi(GstElement* mux) {
    g_object_set(mux, "bigfile", TRUE, nullptr);
}

const std::array kFormats {
    RecordingFormat {
        &MEDIASUBTYPE_Avi, u"AVI Mux", "avimux", "video_%u", 16, 32, 16 * 1024, ConfigureAvi },
};

} // namespace

const RecordingFormat* FindRecordingFormat(const GUID& subtype) {
    for (const RecordingFormat& format : kFormats) {
        if (*format.subtype == subtype)
            return &format;
    }
    return nullptr;
}

} // namespace platform::media::gst
